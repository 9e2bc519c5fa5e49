/*
 * Reads the headers and indexes of an AVI file and turns them into lists of frame positions for
 * each stream. parse clears the old results and runs parseFile, which walks the RIFF tree, reads
 * each stream's headers and OpenDML indexes, loads idx1 and finally builds the frame lists.
 * Problems are gathered in messages_, and many of them do not stop the parse. Frame entries are
 * not checked against the file size while the lists are built; AviReadChunk does that when it
 * fetches a frame.
 */
#include "AviReader.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
std::string N(uint64_t v) { return std::to_string(v); }
} // namespace

// Subtracting instead of adding keeps a huge position or size from wrapping round. In a file of
// 1000 bytes, position 900 passes with size 100 and fails with 101; position 1000 passes with size
// 0.
bool AviChunkInFile(const AviFrameEntry& entry, uint64_t fileSize) {
    return entry.position <= fileSize && entry.size <= fileSize - entry.position;
}

// Throws for an entry past the end before any memory is taken for it. The buffer never shrinks, so
// it can be reused between frames; the chunk's length is entry.size, not buffer.size().
void AviReadChunk(fileio::File& file, const AviFrameEntry& entry, std::vector<uint8_t>& buffer) {
    const uint64_t fileSize = file.size();
    if (!AviChunkInFile(entry, fileSize))
        throw fileio::Error("damaged frame: the chunk of " + N(entry.size) + " bytes at " + N(entry.position) +
                            " runs past the end of the file (" + N(fileSize) + " bytes)");
    if (buffer.size() < entry.size)
        buffer.resize(entry.size);
    fileio::SeekExact(file, entry.position);
    fileio::ReadExact(file, buffer.data(), entry.size);
}

bool AviReader::fits(uint64_t position, uint64_t size) const {
    return position <= fileSize_ && size <= fileSize_ - position;
}

void AviReader::streamMessage(const AviStream& s, const std::string& text) {
    messages_ += "stream[";
    messages_ += N(s.index);
    messages_ += "]: ";
    messages_ += text;
}

// Reads the first n bytes and fails if the chunk holds fewer; a longer chunk is fine. After a
// failed read the buffer may be partly written.
bool AviReader::readChunkData(const RiffChunk& chunk, void* buffer, uint32_t n) {
    if (!file_ || chunk.dataSize() < n)
        return false;
    if (!file_->seek(chunk.dataPosition()))
        return false;
    return file_->read(buffer, n) == n;
}

// Returns positions in streams_, which differ from AviStream::index once a stream was dropped: if
// the first strl is bad, the second has index 1 but position 0.
std::vector<size_t> AviReader::findStreams(uint32_t fccType) const {
    std::vector<size_t> out;
    for (size_t i = 0; i < streams_.size(); ++i)
        if (streams_[i]->header.fccType == fccType)
            out.push_back(i);
    return out;
}

// Keeps a pointer to file, which must stay alive while the reader uses it. With headerOnly all
// index reading is skipped. Exceptions become a message and a false return; streams read before
// that stay in streams_.
bool AviReader::parse(fileio::File& file, bool headerOnly) {
    file_ = &file;
    tree_.clear();
    messages_.clear();
    main_ = AviMainHeader{};
    extended_ = AviExtendedHeader{};
    streams_.clear();
    idx1_.clear();
    try {
        return parseFile(headerOnly);
    } catch (const std::bad_alloc&) {
        messages_ += "out of memory\n";
    } catch (const std::exception& e) {
        messages_ += e.what();
        messages_ += "\n";
    }
    return false;
}

bool AviReader::parseFile(bool headerOnly) {
    fileio::File& file = *file_;
    fileSize_ = file.size();
    // One budget for the standard indexes of all streams. Entries that repeat one index of 40000
    // bytes in a file of 1000000 bytes get 25 reads, then readIndexes refuses the rest.
    indexBytesLeft_ = fileSize_;
    uint64_t start = file.tell();
    uint8_t head[12];
    if (file.read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "AVI ", 4) != 0) {
        messages_ += "file doesn't look like AVI (first 12 bytes is not 'RIFF'....'AVI ')";
        return false;
    }
    // Goes back to the RIFF header for RiffTree. That is where the file stood on entry, which need
    // not be offset 0.
    if (!file.seek(start)) {
        messages_ += "riff structure is empty\n";
        return false;
    }
    uint64_t length = fileSize_ > start ? fileSize_ - start : 0;
    if (!RiffTree(tree_, file, length, {FourCC("AVI "), FourCC("hdrl"), FourCC("strl"), FourCC("odml")},
                  {FourCC("AVI ")}))
        messages_ += "riff structure is corrupt or invalid\n";
    if (tree_.empty()) {
        messages_ += "riff structure is empty\n";
        return false;
    }
    const RiffChunk& avi = tree_.front();
    if (!avi.isList() || avi.listType != FourCC("AVI ")) {
        messages_ += "AVI chunk missing\n";
        return false;
    }
    const RiffChunk* hdrl = nullptr;
    for (const RiffChunk& c : avi.children)
        if (c.isList() && c.listType == FourCC("hdrl")) {
            hdrl = &c;
            break;
        }
    if (!hdrl) {
        messages_ += "hdrl missing\n";
        return false;
    }
    const RiffChunk* avih = nullptr;
    for (const RiffChunk& c : hdrl->children)
        if (c.id == FourCC("avih")) {
            avih = &c;
            break;
        }
    if (!avih) {
        messages_ += "avih missing\n";
        return false;
    }
    if (!readChunkData(*avih, &main_, sizeof main_)) {
        main_ = AviMainHeader{};
        messages_ += "avih data read error\n";
        return false;
    }

    uint64_t n = 0;
    for (const RiffChunk& c : hdrl->children) {
        if (!c.isList())
            continue;
        if (c.listType == FourCC("strl")) {
            auto s = std::make_unique<AviStream>();
            // Counts dropped streams too, because the chunk ids number the streams by their place
            // in hdrl.
            s->index = n++;
            if (readStreamList(c, *s, !headerOnly))
                streams_.push_back(std::move(s));
        } else if (c.listType == FourCC("odml")) {
            for (const RiffChunk& d : c.children)
                if (d.id == FourCC("dmlh")) {
                    uint32_t want = uint32_t(std::min<uint64_t>(d.size, sizeof extended_));
                    if (file.seek(d.dataPosition()))
                        file.read(&extended_, want);
                    break;
                }
        }
    }
    if (headerOnly)
        return true;

    for (const RiffChunk& c : avi.children) {
        if (c.id != FourCC("idx1"))
            continue;
        if (!fits(c.dataPosition(), c.size)) {
            messages_ += "idx1 runs past the end of the file\n";
        } else {
            // Rounds up so that the read of c.size bytes fits: 40 bytes give (40 + 15) / 16 = 3
            // entries, the last one half filled.
            idx1_.assign((uint64_t(c.size) + 15) / 16, AviOldIndexEntry{});
            if (c.size && file.seek(c.dataPosition()))
                file.read(idx1_.data(), c.size);
            if (c.size % 16)
                messages_ += "idx1 size is not a multiple of index entry size\n";
        }
        break;
    }
    const RiffChunk* movi = nullptr;
    for (const RiffChunk& c : avi.children)
        if (c.isList() && c.listType == FourCC("movi")) {
            movi = &c;
            break;
        }
    // Without a movi list the idx1 entries have no base to count from and are left out; the
    // OpenDML entries are still built.
    buildFrameIndexes(movi);
    return true;
}

// Takes the first strh, strf and indx in whatever order they come. The first two are required, and
// a false return drops the stream; a bad indx merely costs it the OpenDML index.
bool AviReader::readStreamList(const RiffChunk& strl, AviStream& s, bool readIndexes) {
    const RiffChunk *strh = nullptr, *strf = nullptr, *indx = nullptr;
    for (const RiffChunk& c : strl.children) {
        if (!strh && c.id == FourCC("strh"))
            strh = &c;
        if (!strf && c.id == FourCC("strf"))
            strf = &c;
        if (!indx && c.id == FourCC("indx"))
            indx = &c;
    }
    if (!strh) {
        streamMessage(s, "strh missing in strl\n");
        return false;
    }
    if (!strf) {
        streamMessage(s, "strf missing in strl\n");
        return false;
    }
    if (!readChunkData(*strh, &s.header, sizeof s.header)) {
        streamMessage(s, "strh data read error\n");
        return false;
    }
    if (!fits(strf->dataPosition(), strf->size)) {
        streamMessage(s, "strf runs past the end of the file\n");
        return false;
    }
    s.format.assign(strf->size, 0);
    if (!readChunkData(*strf, s.format.data(), strf->size)) {
        streamMessage(s, "strf data read error\n");
        return false;
    }
    if (readIndexes && indx)
        this->readIndexes(*indx, s);
    return true;
}

// Follows the super index to the standard indexes it points at. A fault clears useOpenDmlIndex,
// yet the loop goes on collecting the other segments, so the flag has to be checked before the
// entries are relied on.
void AviReader::readIndexes(const RiffChunk& indx, AviStream& s) {
    s.useOpenDmlIndex = true;
    if (!fits(indx.dataPosition(), indx.size)) {
        streamMessage(s, "super index (indx) runs past the end of the file\n");
        s.useOpenDmlIndex = false;
        return;
    }
    std::vector<uint8_t> data(indx.size, 0);
    if (!data.empty() && file_->seek(indx.dataPosition()))
        file_->read(data.data(), indx.size);
    if (!data.empty())
        std::memcpy(&s.superIndexHeader, data.data(), std::min<size_t>(data.size(), 24));
    if (s.superIndexHeader.wLongsPerEntry != 4) {
        streamMessage(s, "super index (indx) unexpected super index entry size (wLongsPerEntry): " +
                             N(s.superIndexHeader.wLongsPerEntry) + "\n");
        s.useOpenDmlIndex = false;
        return;
    }
    // The index header takes 24 bytes, so a chunk of 60 has room for (60 - 24) / 16 = 2 entries.
    // If the header claims 3, two are kept and useOpenDmlIndex is cleared.
    uint64_t room = data.size() >= 24 ? (data.size() - 24) / 16 : 0;
    uint64_t entries = std::min<uint64_t>(room, s.superIndexHeader.nEntriesInUse);
    if (entries < s.superIndexHeader.nEntriesInUse) {
        streamMessage(s, "super index (indx) chunk data is smaller than nEntriesInUse: " +
                             N(s.superIndexHeader.nEntriesInUse) + " \n");
        s.useOpenDmlIndex = false;
    }
    s.superIndex.resize(size_t(entries));
    if (entries)
        std::memcpy(s.superIndex.data(), data.data() + 24, size_t(16 * entries));
    data = std::vector<uint8_t>();

    s.stdIndexes.resize(size_t(entries));
    for (size_t i = 0; i < entries; ++i) {
        const AviSuperIndexEntry& e = s.superIndex[i];
        AviStdIndexSegment& seg = s.stdIndexes[i];
        // Too small for a chunk header, so the segment stays empty; this alone does not clear
        // useOpenDmlIndex.
        if (e.dwSize < 8)
            continue;
        // dwSize includes the 8-byte chunk header: offset 4096 and size 1032 give 1024 bytes at
        // 4104.
        uint64_t position = e.qwOffset + 8;
        uint32_t size = e.dwSize - 8;
        // The first test catches wrap-round: an offset of UINT64_MAX - 3 would give position 4,
        // which could pass fits.
        bool readable = e.qwOffset <= UINT64_MAX - 8 && fits(position, size) && size <= indexBytesLeft_;
        std::vector<uint8_t> ix;
        if (readable) {
            indexBytesLeft_ -= size;
            ix.assign(size, 0);
            readable = file_->seek(position) && file_->read(ix.data(), size) == size;
        }
        if (!readable) {
            streamMessage(s, "could not read standard index at: " + N(position) + ", size: " + N(size) + "\n");
            s.useOpenDmlIndex = false;
            continue;
        }
        if (!ix.empty())
            std::memcpy(&seg.header, ix.data(), std::min<size_t>(ix.size(), 24));
        if (seg.header.wLongsPerEntry != 2) {
            streamMessage(s, "std index (ix..) unexpected std index entry size (wLongsPerEntry): " +
                                 N(seg.header.wLongsPerEntry) + "\n");
            s.useOpenDmlIndex = false;
            continue;
        }
        uint64_t fit = ix.size() >= 24 ? (ix.size() - 24) / 8 : 0;
        uint64_t n = std::min<uint64_t>(fit, seg.header.nEntriesInUse);
        if (n < seg.header.nEntriesInUse || ix.size() < 24) {
            streamMessage(s, "std index (ix..) chunk data is smaller than nEntriesInUse: " +
                                 N(seg.header.nEntriesInUse) + "\n");
            s.useOpenDmlIndex = false;
        }
        seg.entries.resize(size_t(n));
        if (n)
            std::memcpy(seg.entries.data(), ix.data() + 24, size_t(8 * n));
    }
}

// Where idx1 offsets count from: the "movi" list type, as the format has it,
// or the start of the file, as some writers have it. The first entries are
// checked against the chunk headers at both places; the one that matches more
// of them wins, the list type when neither does better.
uint64_t AviReader::idx1Base(const RiffChunk& movi) {
    // Skips the id and size of the list. With movi at 2000 the base is 2008, and an entry with
    // offset 4 has its chunk header at 2012.
    const uint64_t bases[2] = {movi.position + 8, 0};
    int matches[2] = {0, 0};
    const size_t checked = std::min<size_t>(idx1_.size(), 4);
    for (int b = 0; b < 2; ++b)
        for (size_t i = 0; i < checked; ++i) {
            const AviOldIndexEntry& e = idx1_[i];
            uint32_t header[2] = {0, 0};
            if (!file_->seek(bases[b] + e.offset) || file_->read(header, 8) != 8)
                continue;
            // A rec list is stored under the id LIST, while idx1 names it by its list type.
            bool id = header[0] == e.ckid || (header[0] == FourCC("LIST") && e.ckid == FourCC("rec "));
            if (id && header[1] == e.size)
                ++matches[b];
        }
    return matches[1] > matches[0] ? bases[1] : bases[0];
}

// Needs idx1_ and the standard indexes to be loaded. In both lists, before is the byte total of
// the stream's earlier entries: sizes 1000, 300 and 500 give 0, 1000 and 1300.
void AviReader::buildFrameIndexes(const RiffChunk* movi) {
    const uint64_t base = movi && !idx1_.empty() ? idx1Base(*movi) : 0;
    for (auto& sp : streams_) {
        AviStream& s = *sp;
        if (movi) {
            // Chunk ids begin with the stream number in two digits, so stream 1 takes both 01wb
            // and 01dc, while a rec entry matches no stream.
            char tens = char('0' + (s.index / 10) % 10), units = char('0' + s.index % 10);
            uint64_t before = 0;
            for (const AviOldIndexEntry& e : idx1_) {
                if (char(e.ckid & 0xFF) != tens || char((e.ckid >> 8) & 0xFF) != units)
                    continue;
                s.idx1Index.push_back({base + e.offset + 8, e.size, 0, before, (e.flags & kAviKeyFrame) != 0});
                before += e.size;
            }
        }
        uint64_t before = 0;
        for (const AviStdIndexSegment& seg : s.stdIndexes)
            for (const AviStdIndexEntry& e : seg.entries) {
                // The top bit marks a frame that is not a key frame, the reverse of the idx1 flag:
                // 0x80000400 means 1024 bytes and no key frame.
                uint32_t size = e.dwSize & 0x7FFFFFFF;
                // dwOffset already points at the data, so the 8 bytes added for idx1 are not added
                // here.
                s.openDmlIndex.push_back({seg.header.qwBaseOffset + e.dwOffset, size, 0, before,
                                          (e.dwSize & kAviNotKeyFrame) == 0});
                before += size;
            }
    }
}
