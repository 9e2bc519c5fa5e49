/*
 * Writes the file front to back and returns to the header only at the end. Streams, their formats
 * and the limits must be set before writeHeader, which fixes the size of each header chunk and
 * leaves a RIFF and its "movi" list open. writeChunk appends data there and notes it in the
 * stream's pending entries and, in the first RIFF, in idx1_. When a segment is full, and again in
 * finalize, closeRiff turns those notes into index chunks. finalize then overwrites the header
 * records at the positions writeHeader remembered.
 */
#include "AviWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

AviWriter::AviWriter(fileio::File& file) : file_(file), chunks_(file) { main_.dwFlags = kAviHasIndex; }

AviWriter::~AviWriter() {
    // finalize throws when something failed, and an exception must not leave a destructor.
    try {
        finalize();
    } catch (...) {
    }
    chunks_.closeAll();
}

void AviWriter::setLimits(uint64_t firstRiffLimit, uint64_t avixLimit, uint64_t plannedTotal) {
    firstRiffLimit_ = firstRiffLimit;
    avixLimit_ = avixLimit;
    plannedTotal_ = plannedTotal;
}

uint64_t AviWriter::addStream(uint32_t fccType) {
    auto s = std::make_unique<AviStream>();
    s->index = streams_.size();
    s->header.fccType = fccType;
    // Counted in 32-bit units: a super index entry has 16 bytes, hence 4, where a standard index
    // entry has 8 and uses 2.
    s->superIndexHeader.wLongsPerEntry = 4;
    s->superIndexHeader.bIndexSubType = 0;
    s->superIndexHeader.bIndexType = 0;
    streams_.push_back(std::move(s));
    ++main_.dwStreams;
    return streams_.size() - 1;
}

void AviWriter::setVideoInfo(uint32_t width, uint32_t height, uint32_t microSecPerFrame) {
    main_.dwWidth = width;
    main_.dwHeight = height;
    main_.dwMicroSecPerFrame = microSecPerFrame;
}

uint32_t AviWriter::maxVideoLength() const {
    uint32_t n = 0;
    for (const auto& s : streams_)
        if (s->header.fccType == FourCC("vids"))
            n = std::max(n, s->header.dwLength);
    return n;
}

void AviWriter::writeHeader() {
    if (headerWritten_)
        throw std::logic_error("AviWriter::writeHeader: already called, header is already written");
    riffStart_ = file_.tell();
    RiffChunkScope riff(chunks_, FourCC("RIFF"), 4, true, FourCC("AVI "));
    inFirstRiff_ = true;
    RiffChunkScope hdrl(chunks_, FourCC("LIST"), 4, true, FourCC("hdrl"));
    {
        RiffChunkScope avih(chunks_, FourCC("avih"), sizeof main_);
        // The data begins after the 8-byte chunk header; finalize writes the final values over it
        // at this position.
        avihDataPosition_ = int64_t(chunks_.top()->position + 8);
        chunks_.writeAll(&main_, sizeof main_);
        avih.close();
    }
    // One super index entry per planned segment: one for the first RIFF and the rest divided by
    // the AVIX limit, rounded up. The default limits give 4096 + 1 = 4097 entries, so 65576 bytes
    // are reserved for each stream.
    uint64_t entries = 1;
    if (firstRiffLimit_ < plannedTotal_ && avixLimit_ > 0)
        entries = (plannedTotal_ - firstRiffLimit_ + avixLimit_ - 1) / avixLimit_ + 1;
    uint64_t reserve = 16 * entries + 24;
    if (reserve > 0xFFFFFFF0u)
        throw std::length_error("AviWriter::writeHeader: super index reserve too large");
    std::vector<uint8_t> zeros;
    for (auto& s : streams_) {
        RiffChunkScope strl(chunks_, FourCC("LIST"), 4, true, FourCC("strl"));
        {
            RiffChunkScope strh(chunks_, FourCC("strh"), sizeof s->header);
            s->strhDataPosition = int64_t(chunks_.top()->position + 8);
            chunks_.writeAll(&s->header, sizeof s->header);
            strh.close();
        }
        {
            RiffChunkScope strf(chunks_, FourCC("strf"), uint32_t(s->format.size()));
            chunks_.writeAll(s->format.data(), uint32_t(s->format.size()));
            strf.close();
        }
        {
            zeros.assign(size_t(reserve), 0);
            RiffChunkScope indx(chunks_, FourCC("indx"), uint32_t(reserve));
            s->indxDataPosition = int64_t(chunks_.top()->position + 8);
            s->indxReserve = reserve;
            chunks_.writeAll(zeros.data(), uint32_t(reserve));
            indx.close();
        }
        strl.close();
    }
    {
        RiffChunkScope odml(chunks_, FourCC("LIST"), 4, true, FourCC("odml"));
        RiffChunkScope dmlh(chunks_, FourCC("dmlh"), sizeof extended_);
        dmlhDataPosition_ = int64_t(chunks_.top()->position + 8);
        chunks_.writeAll(&extended_, sizeof extended_);
        dmlh.close();
        odml.close();
    }
    hdrl.close();
    // Position of the list's own header, not of its contents. Standard index offsets count from
    // here and point at chunk data; idx1 offsets count from 8 bytes later, the list type, and
    // point at chunk headers. The first chunk thus gets 20 in one and 4 in the other.
    moviPosition_ = file_.tell();
    chunks_.open(FourCC("LIST"), 4, true, FourCC("movi"));
    riff.release();
    headerWritten_ = true;
}

void AviWriter::writeChunk(uint64_t s, const void* data, uint32_t size, uint32_t duration, bool key) {
    if (!headerWritten_)
        throw std::logic_error("AviWriter::writeChunk: header is not written, writeHeader() must be called first");
    if (s >= streams_.size())
        throw std::out_of_range("AviWriter::writeChunk: no such stream");
    // A chunk occupies its 8-byte header, its data and a pad byte when the size is odd: 5 bytes of
    // data take 14.
    uint64_t padded = uint64_t(size) + 8 + (size & 1);
    // Estimates the segment's size with this chunk and the indexes still to come. The last 8 bytes
    // are the chunk's own standard index entry; the 32 per stream below are the headers of an
    // index chunk, and the 24 for idx1 are its chunk header plus one new entry.
    uint64_t projected = (file_.tell() - riffStart_) + padded + 8;
    for (const auto& st : streams_)
        projected += 8 * uint64_t(st->pending.size()) + 32;
    if (inFirstRiff_)
        projected += 16 * uint64_t(idx1_.size()) + 24;
    // The old segment is closed first, because its indexes still need the old moviPosition_. The
    // limit is not tested again, so a chunk larger than it still gets written, in a segment of its
    // own.
    if (projected > (inFirstRiff_ ? firstRiffLimit_ : avixLimit_)) {
        closeRiff(false);
        riffStart_ = file_.tell();
        chunks_.open(FourCC("RIFF"), 4, true, FourCC("AVIX"));
        inFirstRiff_ = false;
        moviPosition_ = file_.tell();
        chunks_.open(FourCC("LIST"), 4, true, FourCC("movi"));
    }
    AviStream& st = *streams_[size_t(s)];
    uint64_t headerPosition = file_.tell();
    {
        RiffChunkScope chunk(chunks_, st.chunkId(), size);
        chunks_.writeAll(data, size);
        chunk.close();
    }
    // Noted only after the write went through, so a chunk that threw is not indexed.
    st.pending.push_back({headerPosition + 8, size, duration, 0, key});
    st.header.dwLength += duration;
    st.header.dwSuggestedBufferSize = std::max(st.header.dwSuggestedBufferSize, size);
    if (inFirstRiff_)
        idx1_.push_back({st.chunkId(), key ? kAviKeyFrame : 0, uint32_t(headerPosition - moviPosition_ - 8), size});
    main_.dwSuggestedBufferSize = uint32_t(std::max<uint64_t>(main_.dwSuggestedBufferSize, padded));
}

// Acts only while a "movi" list is the innermost open chunk, so a call after the list has been
// closed does nothing.
void AviWriter::writeStdIndexes() {
    const RiffChunk* top = chunks_.top();
    if (!top || top->id != FourCC("LIST") || top->listType != FourCC("movi"))
        return;
    for (auto& s : streams_) {
        if (s->pending.empty())
            continue;
        // The index chunk starts here, so nothing may be written between this line and the opening
        // of that chunk; the super index entry stores this position.
        uint64_t position = file_.tell();
        AviStdIndexSegment& seg = s->addStdIndex(s->pending, moviPosition_, position);
        s->pending.clear();
        uint32_t n = uint32_t(seg.entries.size());
        RiffChunkScope ix(chunks_, s->stdIndexChunkId(), 24 + 8 * n);
        chunks_.writeAll(&seg.header, sizeof seg.header);
        chunks_.writeAll(seg.entries.data(), 8 * n);
        ix.close();
    }
    chunks_.close();
}

void AviWriter::closeRiffList() {
    const RiffChunk* top = chunks_.top();
    if (!top || top->id != FourCC("RIFF") || (top->listType != FourCC("AVI ") && top->listType != FourCC("AVIX")))
        return;
    if (inFirstRiff_) {
        uint32_t bytes = uint32_t(16 * idx1_.size());
        RiffChunkScope idx1(chunks_, FourCC("idx1"), bytes);
        chunks_.writeAll(idx1_.data(), bytes);
        idx1.close();
        // writeChunk closes the segment before it counts the new chunk, so this total covers the
        // first RIFF alone. The extended header gets the total of all segments in finalize.
        main_.dwTotalFrames = maxVideoLength();
    }
    chunks_.close();
}

// With swallow set, a failure in the first step does not stop the second from being tried, and the
// result is true if either failed. Otherwise the first exception goes to the caller.
bool AviWriter::closeRiff(bool swallow) {
    bool failed = false;
    try {
        writeStdIndexes();
    } catch (...) {
        if (!swallow)
            throw;
        failed = true;
    }
    try {
        closeRiffList();
    } catch (...) {
        if (!swallow)
            throw;
        failed = true;
    }
    return failed;
}

void AviWriter::finalize() {
    bool failed = closeRiff(true);
    if (!headerWritten_)
        return;
    // Cleared before patching, so that the destructor does not patch again after an explicit call,
    // even one that threw.
    headerWritten_ = false;
    extended_.dwTotalFrames = maxVideoLength();
    auto patch = [&](const void* data, uint64_t n, int64_t position) {
        if (position < 0)
            return;
        // A failed patch is only recorded, so the remaining records still get written; the error
        // is thrown at the end.
        try {
            if (file_.writeAt(data, uint32_t(n), uint64_t(position)) != n)
                failed = true;
        } catch (...) {
            failed = true;
        }
    };
    patch(&main_, sizeof main_, avihDataPosition_);
    patch(&extended_, sizeof extended_, dmlhDataPosition_);
    std::vector<uint8_t> buffer;
    for (auto& s : streams_) {
        patch(&s->header, sizeof s->header, s->strhDataPosition);
        // Entries beyond the reserve are left out, since writing them would run over the chunk
        // that follows. The count is set in a copy of the header to match what is written.
        uint64_t fits = s->indxReserve >= 24 ? (s->indxReserve - 24) / 16 : 0;
        uint64_t entries = std::min<uint64_t>(s->superIndex.size(), fits);
        AviSuperIndexHeader header = s->superIndexHeader;
        header.nEntriesInUse = uint32_t(entries);
        header.dwChunkId = s->chunkId();
        buffer.assign(size_t(24 + 16 * entries), 0);
        std::memcpy(buffer.data(), &header, 24);
        if (entries)
            std::memcpy(buffer.data() + 24, s->superIndex.data(), size_t(16 * entries));
        if (s->indxReserve >= 24)
            patch(buffer.data(), buffer.size(), s->indxDataPosition);
    }
    if (failed)
        throw fileio::Error("AviWriter::finalize: failed to correctly finalize avi");
}
