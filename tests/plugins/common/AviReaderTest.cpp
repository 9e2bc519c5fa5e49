/*
 * Builds small AVI files in memory, damages copies of them at chosen bytes, parses them and checks
 * the streams, frame indexes and messages that come out. Written makes the file, Chunk finds the
 * place to change, Set32 and Set16 change it, and Parse keeps the reader and its file together for
 * the checks. Many expected numbers follow from the frame sizes and the audio rhythm in Written,
 * so a change there moves them. Chunk keeps its walk in one static list, so its result has to be
 * used before the next call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "AviPatch.h"
#include "Avimux.h"
#include "AviReader.h"
#include "AviWriter.h"
#include "RiffWalk.h"
#include "TempFolder.h"

namespace {

using zltest::Get32;

// Writes in RIFF's little-endian order whatever the machine's own is. The four bytes must exist;
// nothing is appended.
void Set32(std::vector<uint8_t>& b, uint64_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[size_t(at) + size_t(i)] = uint8_t(v >> (8 * i));
}
// The 16-bit form, for fields such as the entry size at the start of an index chunk.
void Set16(std::vector<uint8_t>& b, uint64_t at, uint16_t v) {
    b[size_t(at)] = uint8_t(v);
    b[size_t(at) + 1] = uint8_t(v >> 8);
}

// A written file: video frames of growing size (every fifth empty), and
// 16-bit stereo audio after every second frame.
std::vector<uint8_t> Written(int frames, uint64_t first = 0, uint64_t avix = 0, uint64_t planned = 0) {
    fileio::MemoryFile f;
    f.open("", fileio::kOpenWrite);
    {
        AviWriter w(f);
        // Without limits the writer's own defaults apply; small ones force several RIFF segments
        // out of a small file.
        if (first)
            w.setLimits(first, avix, planned);
        const uint8_t extra[32] = {'Z', 'P', 'L', 'N', 32};
        // Streams are numbered in the order they are added, which makes video 0 and audio 1 in the
        // writeChunk calls below. Both are set up before the header is written.
        w.stream(w.addStream(FourCC("vids"))).setupVideo(16, 8, 24, FourCC("Z8RG"), 30, 1, 384, extra, 32);
        w.stream(w.addStream(FourCC("auds"))).setupAudio(1, 2, 48000, 16, 3);
        w.setVideoInfo(16, 8, 33333);
        w.writeHeader();
        // Has to hold the largest frame. The longest file here has 80 frames, of which frame 78 is
        // the largest with 100 + 7 * 78 = 646 bytes.
        std::vector<uint8_t> p(2000);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = uint8_t(i * 13);
        for (int i = 0; i < frames; ++i) {
            // Sizes run 100, 107, 114, 121, 0, 135 and so on. Unequal sizes expose entries that
            // are swapped or shifted, and the empty ones test chunks without data.
            w.writeChunk(0, p.data(), i % 5 == 4 ? 0 : uint32_t(100 + 7 * i), 1, true);
            // 64 bytes are 16 samples of two 16-bit channels. Twelve frames give six audio chunks,
            // all marked as no key frame.
            if (i % 2)
                w.writeChunk(1, p.data(), 64, 16, false);
        }
        // Completes the file before its bytes are taken; the block then ends the writer while the
        // file it refers to still exists.
        w.finalize();
    }
    return f.data();
}

// Lives on the heap, so the file keeps its address after parsing and tests can go on reading
// chunks from it.
struct Parsed {
    bool ok;
    AviReader reader;
    fileio::MemoryFile file;
};

// Takes the bytes by value, so a caller can still compare entries with its own copy.
std::unique_ptr<Parsed> Parse(std::vector<uint8_t> bytes, bool headerOnly = false) {
    auto p = std::make_unique<Parsed>();
    p->file = fileio::MemoryFile(std::move(bytes));
    p->ok = p->reader.parse(p->file, headerOnly);
    return p;
}

const zltest::WalkedChunk& Chunk(const std::vector<uint8_t>& b, const std::string& id, size_t nth = 0) {
    // The returned reference points into this list, which the next call replaces. Callers
    // therefore read offset or size at once.
    static std::vector<zltest::WalkedChunk> walked;
    std::string error;
    walked = zltest::WalkAll(b, &error);
    // The list type counts too, so "movi" finds its LIST chunk. nth goes down on matches alone,
    // which makes 0 the first match.
    for (const auto& c : walked)
        if ((c.id == id || c.type == id) && nth-- == 0)
            return c;
    // Reports the failure but still returns a chunk, so the test goes on with a wrong place; the
    // walk must have found at least one.
    ADD_FAILURE() << "no chunk " << id;
    return walked.front();
}

// A size mismatch leaves this helper but not the calling test, whose later checks still run.
void ExpectSameEntries(const std::vector<AviFrameEntry>& a, const std::vector<AviFrameEntry>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position) << i;
        EXPECT_EQ(a[i].size, b[i].size) << i;
        // The running byte count is compared as well, since two indexes can agree on positions and
        // still add up differently.
        EXPECT_EQ(a[i].bytesBefore, b[i].bytesBefore) << i;
        EXPECT_EQ(a[i].key, b[i].key) << i;
    }
}

TEST(AviReader, SingleSegmentRoundTrip) {
    std::vector<uint8_t> bytes = Written(12);
    auto p = Parse(bytes);
    ASSERT_TRUE(p->ok) << p->reader.messages();
    EXPECT_EQ(p->reader.messages(), "");
    const AviReader& r = p->reader;
    EXPECT_EQ(r.mainHeader().dwTotalFrames, 12u);
    // The flags word is compared whole, so an additional flag fails too.
    EXPECT_EQ(r.mainHeader().dwFlags, 0x10u);
    EXPECT_EQ(r.extendedHeader().dwTotalFrames, 12u);
    ASSERT_EQ(r.streamCount(), 2u);
    EXPECT_EQ(r.findStreams(FourCC("vids")), std::vector<size_t>{0});
    EXPECT_EQ(r.findStreams(FourCC("auds")), std::vector<size_t>{1});
    const AviStream& v = r.stream(0);
    EXPECT_EQ(v.header.fccHandler, FourCC("Z8RG"));
    ASSERT_EQ(v.formatExtra().size(), 32u);
    EXPECT_EQ(v.formatExtra()[0], 'Z');
    EXPECT_EQ(r.stream(1).formatExtra().size(), 0u);
    // A file this small fits one segment, so the old index and the OpenDML index must list the
    // same chunks.
    for (const auto& s : r.streams()) {
        EXPECT_TRUE(s->useOpenDmlIndex);
        ExpectSameEntries(s->idx1Index, s->openDmlIndex);
    }
    ASSERT_EQ(v.idx1Index.size(), 12u);
    EXPECT_EQ(r.stream(1).idx1Index.size(), 6u);
    // Adds up the expected sizes by hand; an empty frame leaves the sum unchanged, so the frame
    // after it has the same bytesBefore.
    uint64_t before = 0;
    for (int i = 0; i < 12; ++i) {
        const AviFrameEntry& e = v.idx1Index[size_t(i)];
        uint32_t size = i % 5 == 4 ? 0 : uint32_t(100 + 7 * i);
        EXPECT_EQ(e.size, size);
        EXPECT_TRUE(e.key);
        EXPECT_EQ(e.bytesBefore, before);
        before += size;
        // Positions name a chunk's data, not its header: the size field is 4 bytes before it and
        // the id 8 bytes before.
        EXPECT_EQ(Get32(&bytes[e.position - 4]), size);
        EXPECT_EQ(Get32(&bytes[e.position - 8]), FourCC("00dc"));
    }
    // Audio chunks were written without the key mark, so the flag must come from the index and not
    // be assumed.
    EXPECT_FALSE(r.stream(1).idx1Index[0].key);

    // Header-only parsing still delivers the streams but leaves the indexes empty.
    auto h = Parse(bytes, true);
    ASSERT_TRUE(h->ok);
    EXPECT_EQ(h->reader.streamCount(), 2u);
    EXPECT_TRUE(h->reader.stream(0).idx1Index.empty());
    EXPECT_FALSE(h->reader.stream(0).useOpenDmlIndex);
    EXPECT_TRUE(h->reader.idx1().empty());
}

TEST(AviReader, MultiSegmentOpenDmlIndexCoversEverything) {
    // The chunks hold 26432 bytes of data, far more than the first segment's limit of 4096, so
    // several segments follow.
    std::vector<uint8_t> bytes = Written(80, 4096, 8192, 65536);
    auto p = Parse(bytes);
    ASSERT_TRUE(p->ok) << p->reader.messages();
    EXPECT_EQ(p->reader.messages(), "");
    const AviStream& v = p->reader.stream(0);
    EXPECT_TRUE(v.useOpenDmlIndex);
    ASSERT_EQ(v.openDmlIndex.size(), 80u);
    // idx1 covers a leading part of the frames, not the whole file, which is why the OpenDML index
    // must be the one in use.
    EXPECT_LT(v.idx1Index.size(), 80u);
    EXPECT_GT(v.idx1Index.size(), 0u);
    ExpectSameEntries(v.idx1Index, std::vector<AviFrameEntry>(v.openDmlIndex.begin(),
                                                               v.openDmlIndex.begin() + std::ptrdiff_t(v.idx1Index.size())));
    for (int i = 0; i < 80; ++i) {
        const AviFrameEntry& e = v.openDmlIndex[size_t(i)];
        EXPECT_EQ(e.size, i % 5 == 4 ? 0u : uint32_t(100 + 7 * i));
        EXPECT_EQ(Get32(&bytes[e.position - 8]), FourCC("00dc"));
        // An empty frame has no data to look at. Byte 1 of the others is 1 * 13 from Written's
        // pattern, which shows that the position is right in later segments too.
        if (e.size) {
            EXPECT_EQ(bytes[e.position + 1], 13u);
        }
    }
    EXPECT_EQ(p->reader.stream(1).openDmlIndex.size(), 40u);
    // More than two entries prove that frames are spread over several standard indexes.
    EXPECT_GT(v.superIndex.size(), 2u);
}

// One damaged file and what the reader must make of it. The counts belong to the first stream that
// is left, which is audio when the video stream is dropped.
struct Crafted {
    const char* name;
    // Changes a fresh copy of the base file, so cases don't affect one another.
    std::function<void(std::vector<uint8_t>&)> edit;
    bool ok;
    const char* messages;  // how the messages end; null: a standard index could not be read
    size_t streams;
    // Tells whether the OpenDML index is used, not whether it has entries: a count of 7 over six
    // real entries keeps the six but rejects the index, while a super index without entries is
    // accepted.
    bool videoOpenDml;
    size_t videoIdx1, videoOpenDmlEntries;
};

TEST(AviReader, CraftedFiles) {
    // Six video frames and three audio chunks, which is where the 6s and 3s in the table come
    // from.
    const std::vector<uint8_t> base = Written(6);
    // Data of the first super index, the video stream's. The count is at 4, and the entries start
    // at 24 with 16 bytes each: a 64-bit offset, then the size at 8.
    auto indxData = [&](const std::vector<uint8_t>& b) { return Chunk(b, "indx").offset + 8; };
    // The fixed places follow from the file's start: the form type is at 8, the type of the first
    // list at 20, the avih chunk at 24 with its size at 28.
    Crafted cases[] = {
        {"short", [](auto& b) { b.resize(11); }, false,
         "file doesn't look like AVI (first 12 bytes is not 'RIFF'....'AVI ')", 0, false, 0, 0},
        {"wave", [](auto& b) { std::memcpy(&b[8], "WAVE", 4); }, false,
         "file doesn't look like AVI (first 12 bytes is not 'RIFF'....'AVI ')", 0, false, 0, 0},
        {"no hdrl", [](auto& b) { std::memcpy(&b[20], "hdrX", 4); }, false, "hdrl missing\n", 0, false, 0, 0},
        {"no avih", [](auto& b) { std::memcpy(&b[24], "avix", 4); }, false, "avih missing\n", 0, false, 0, 0},
        {"avih short", [](auto& b) { Set32(b, 28, 40); }, false,
         "avih data read error\n", 0, false, 0, 0},
        {"strh 48 bytes",
         [](auto& b) {
             // Shortens the 56-byte header to 48 and turns the last 8 bytes into an empty JUNK
             // chunk. The next chunk still starts where it did, so the short header is the only
             // damage.
             uint64_t at = Chunk(b, "strh").offset;
             Set32(b, at + 4, 48);
             std::memcpy(&b[at + 8 + 48], "JUNK", 4);
             Set32(b, at + 8 + 52, 0);
         },
         true, "stream[0]: strh data read error\n", 1, true, 3, 3},
        {"first strl without strh",
         [](auto& b) { std::memcpy(&b[Chunk(b, "strh").offset], "strX", 4); }, true,
         "stream[0]: strh missing in strl\n", 1, true, 3, 3},
        {"strf past the end", [](auto& b) { Set32(b, Chunk(b, "strf").offset + 4, 0x7FFFFFF0); }, true,
         "stream[0]: strf runs past the end of the file\n", 1, true, 3, 3},
        {"no indx", [](auto& b) { std::memcpy(&b[Chunk(b, "indx").offset], "JUNK", 4); }, true, "", 2, false, 6, 0},
        {"indx too many entries", [&](auto& b) { Set32(b, indxData(b) + 4, 5000); }, true,
         "stream[0]: super index (indx) chunk data is smaller than nEntriesInUse: 5000 \n", 2, false, 6, 6},
        {"indx wrong entry size", [&](auto& b) { Set16(b, indxData(b), 3); }, true,
         "stream[0]: super index (indx) unexpected super index entry size (wLongsPerEntry): 3\n", 2, false, 6, 0},
        {"indx no entries", [&](auto& b) { Set32(b, indxData(b) + 4, 0); }, true, "", 2, true, 6, 0},
        {"super index entry of size 0", [&](auto& b) { Set32(b, indxData(b) + 24 + 8, 0); }, true, "", 2, true, 6, 0},
        {"ix past the end", [&](auto& b) { Set32(b, indxData(b) + 24, 0xFFFFFF00); }, true, nullptr, 2, false, 6, 0},
        {"ix offset wraps",
         [&](auto& b) {
             // Together the halves make 2^64 - 4. Adding a size of 8 wraps to 4, so a check on the
             // plain sum would take this offset for one inside the file.
             Set32(b, indxData(b) + 24, 0xFFFFFFFC);
             Set32(b, indxData(b) + 28, 0xFFFFFFFF);
         },
         true, nullptr, 2, false, 6, 0},
        {"ix entries beyond its data", [&](auto& b) { Set32(b, Chunk(b, "ix00").offset + 8 + 4, 7); }, true,
         "stream[0]: std index (ix..) chunk data is smaller than nEntriesInUse: 7\n", 2, false, 6, 6},
        {"ix wrong entry size", [&](auto& b) { Set16(b, Chunk(b, "ix00").offset + 8, 4); }, true,
         "stream[0]: std index (ix..) unexpected std index entry size (wLongsPerEntry): 4\n", 2, false, 6, 0},
        {"idx1 of 40 bytes",
         [](auto& b) {
             // Leaves two and a half entries of 16 bytes. The two whole ones are both video,
             // because the first audio chunk follows the second frame. The file is cut there and
             // the RIFF size corrected, so no other damage is reported.
             uint64_t at = Chunk(b, "idx1").offset;
             Set32(b, at + 4, 40);
             b.resize(size_t(at + 8 + 40));
             Set32(b, 4, uint32_t(b.size() - 8));
         },
         true, "idx1 size is not a multiple of index entry size\n", 2, true, 2, 6},
        {"idx1 past the end", [](auto& b) { Set32(b, Chunk(b, "idx1").offset + 4, 0x7FFFFFF0); }, true,
         "idx1 runs past the end of the file\n", 2, true, 0, 6},
    };
    for (const Crafted& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = base;
        c.edit(b);
        auto p = Parse(b);
        EXPECT_EQ(p->ok, c.ok);
        const std::string& m = p->reader.messages();
        // Compares the end of the messages, since earlier ones may come before the one of
        // interest.
        if (c.messages) {
            EXPECT_TRUE(m.size() >= strlen(c.messages) && m.compare(m.size() - strlen(c.messages), std::string::npos,
                                                                    c.messages) == 0)
                << m;
            // An empty text is the end of any string, so the check above can't fail for it; here
            // the messages must really be empty.
            if (!*c.messages) {
                EXPECT_EQ(m, "");
            }
        } else {
            // This message goes on with a position, so the fixed part is searched for instead.
            EXPECT_NE(p->reader.messages().find("stream[0]: could not read standard index at: "), std::string::npos)
                << p->reader.messages();
        }
        // Ends the whole test on a mismatch, because stream 0 is used below.
        ASSERT_EQ(p->reader.streamCount(), c.streams);
        if (!c.streams)
            continue;
        const AviStream& v = p->reader.stream(0);
        EXPECT_EQ(v.useOpenDmlIndex, c.videoOpenDml);
        EXPECT_EQ(v.idx1Index.size(), c.videoIdx1);
        EXPECT_EQ(v.openDmlIndex.size(), c.videoOpenDmlEntries);
    }
}

TEST(AviReader, StreamNumbersSurviveDroppedStreams) {
    std::vector<uint8_t> b = Written(4);
    // Renaming the first stream header drops the video stream, and audio moves to place 0 in the
    // list.
    std::memcpy(&b[Chunk(b, "strh").offset], "strX", 4);
    auto p = Parse(b);
    ASSERT_TRUE(p->ok);
    ASSERT_EQ(p->reader.streamCount(), 1u);
    const AviStream& a = p->reader.stream(0);
    // The number from the file stays 1. Chunk ids carry that number, so renumbering would lose the
    // two audio chunks of this four-frame file.
    EXPECT_EQ(a.index, 1u);
    EXPECT_EQ(a.header.fccType, FourCC("auds"));
    EXPECT_EQ(a.idx1Index.size(), 2u);
    EXPECT_EQ(a.idx1Index[0].size, 64u);
}

TEST(AviReader, ShortStandardIndexDataHasNoEntries) {
    // ix data of 0 to 23 bytes: dwSize 8 to 31 in the super index entry
    const std::vector<uint8_t> base = Written(3);
    // The size in a super index entry includes the 8-byte chunk header, so 8 means no data and 31
    // is one byte short of the index header.
    for (uint32_t dwSize = 8; dwSize < 32; ++dwSize) {
        std::vector<uint8_t> b = base;
        // Skips the chunk header, the 24 bytes before the entries and the first entry's 64-bit
        // offset.
        Set32(b, Chunk(b, "indx").offset + 8 + 24 + 8, dwSize);
        auto p = Parse(b);
        ASSERT_TRUE(p->ok);
        const AviStream& v = p->reader.stream(0);
        EXPECT_FALSE(v.useOpenDmlIndex) << dwSize;
        EXPECT_TRUE(v.openDmlIndex.empty());
        EXPECT_EQ(v.idx1Index.size(), 3u);
        const std::string& m = p->reader.messages();
        // the header's bytes that are there count: wLongsPerEntry from 1 byte, nEntriesInUse from 5
        if (dwSize == 8) {
            EXPECT_EQ(m, "stream[0]: std index (ix..) unexpected std index entry size (wLongsPerEntry): 0\n");
        } else {
            // With dwSize 13 five bytes are left, and the fifth is the low byte of the count, 3.
            // Below that the count reads as 0.
            EXPECT_EQ(m, "stream[0]: std index (ix..) chunk data is smaller than nEntriesInUse: " +
                             std::string(dwSize >= 13 ? "3" : "0") + "\n")
                << dwSize;
        }
    }
}

TEST(AviReader, TruncatedEverywhereNeverFails) {
    const std::vector<uint8_t> base = Written(3);
    // A step of 7 is odd, so the cuts fall on different places within fields and chunks.
    for (size_t n = 0; n < base.size(); n += 7) {
        std::vector<uint8_t> b(base.begin(), base.begin() + std::ptrdiff_t(n));
        auto p = Parse(b);
        // Parsing succeeds once the main header is complete: 12 bytes of RIFF header, 12 of list
        // header, 8 of chunk header and 56 of data, so from 88 bytes on.
        EXPECT_EQ(p->ok, n >= 12 + 12 + 8 + 56) << n;
        for (const auto& s : p->reader.streams())
            for (const auto* index : {&s->idx1Index, &s->openDmlIndex})
                for (const AviFrameEntry& e : *index)
                    EXPECT_LE(e.position + e.size, base.size());
    }
}

TEST(AviReader, ReadChunkData) {
    auto p = Parse(Written(2));
    const RiffChunk& avi = p->reader.chunks()[0];
    const RiffChunk& hdrl = avi.children[0];
    uint8_t buf[60];
    // The main header holds 56 bytes. Asking for 57 is refused although the buffer has room for
    // 60.
    EXPECT_TRUE(p->reader.readChunkData(hdrl.children[0], buf, 56));
    EXPECT_FALSE(p->reader.readChunkData(hdrl.children[0], buf, 57));
    // A list's data starts after its type, so the first four bytes are the id of its first child.
    EXPECT_TRUE(p->reader.readChunkData(hdrl, buf, 4));
    EXPECT_EQ(Get32(buf), FourCC("avih"));
}

// idx1 offsets from the "movi" list type or from the file start (as some
// writers have them) give the same frames; offsets that match neither stay
// relative to the list type.
TEST(AviReader, Idx1OffsetsFromEitherBase) {
    const std::vector<uint8_t> written = Written(12);
    // Serves as the truth: its OpenDML index doesn't depend on how idx1 counts.
    auto reference = Parse(written);
    ASSERT_TRUE(reference->ok);
    const uint64_t moviType = Chunk(written, "movi").offset + 8;
    struct Case {
        const char* name;
        bool absolute;
        // Three bytes off, so the offsets point at a chunk header from neither base.
        uint32_t shift;  // added to every offset afterwards
    } cases[] = {{"relative", false, 0}, {"absolute", true, 0}, {"neither", false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = written;
        // With the super indexes gone, the frames have to come from idx1.
        ASSERT_TRUE(zltest::DropSuperIndexes(b));
        if (c.absolute)
            ASSERT_TRUE(zltest::MakeIdx1Absolute(b));
        const uint64_t idx1 = Chunk(b, "idx1").offset + 8;
        // Entries are 16 bytes with the offset at 8; the shift is added after the change of base.
        for (uint64_t e = idx1; e < idx1 + Chunk(b, "idx1").size; e += 16)
            Set32(b, e + 8, Get32(&b[e + 8]) + c.shift);
        auto p = Parse(b);
        ASSERT_TRUE(p->ok) << p->reader.messages();
        for (size_t k = 0; k < 2; ++k) {
            const AviStream& s = p->reader.stream(k);
            EXPECT_FALSE(s.useOpenDmlIndex);
            // Both valid bases must lead to the same entries as the undamaged file.
            if (c.shift == 0) {
                ExpectSameEntries(s.idx1Index, reference->reader.stream(k).openDmlIndex);
                continue;
            }
            // No entry is dropped for a wrong offset; positions are just displaced by the shift.
            ASSERT_EQ(s.idx1Index.size(), reference->reader.stream(k).idx1Index.size());
            for (size_t i = 0; i < s.idx1Index.size(); ++i)
                EXPECT_EQ(s.idx1Index[i].position, reference->reader.stream(k).idx1Index[i].position + c.shift) << i;
        }
        // the first chunk follows the list type
        EXPECT_EQ(p->reader.stream(0).idx1Index[0].position, moviType + 4 + 8 + c.shift);
    }
}

#ifndef _WIN32
// Files of GStreamer's avimux, video alone and with audio: every chunk the
// idx1 frame index names holds the bytes that went in.
TEST(AviReader, AvimuxFilesCountIdx1FromTheFileStart) {
    if (!zltest::AvimuxAvailable())
        GTEST_SKIP() << "gst-launch-1.0 with avimux is not installed";
    zltest::TempFolder dir;
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 5; ++i) {
        // Sizes are 60, 97, 134, 171 and 208; the odd ones need a padding byte after their data.
        frames.emplace_back(size_t(60 + 37 * i));
        for (size_t k = 0; k < frames.back().size(); ++k)
            frames.back()[k] = uint8_t(k * 11 + size_t(i));
    }
    const std::vector<uint8_t> header(32, 0x5A);
    for (bool withAudio : {false, true}) {
        SCOPED_TRACE(withAudio ? "video and audio" : "video");
        const std::string name = withAudio ? "av" : "v";
        std::vector<uint8_t> audio;
        ASSERT_EQ(zltest::WriteWithAvimux(dir.path().string(), name, frames, header, 16, 16, FourCC("Z8RG"),
                                          withAudio ? &audio : nullptr),
                  "");
        const std::vector<uint8_t> b = zltest::LoadFile((dir.path() / (name + ".avi")).string());
        // the fixture is what it should be: the first idx1 entry names its chunk's header from the file start
        const uint64_t idx1 = Chunk(b, "idx1").offset + 8;
        const uint64_t first = Get32(&b[idx1 + 8]);
        // Keeps the reads on the next line inside the file.
        ASSERT_LT(first + 8, b.size());
        // The id at that offset equals the entry's id just if offsets count from the file start,
        // so the test fails should the installed muxer count differently.
        EXPECT_EQ(Get32(&b[first]), Get32(&b[idx1]));
        auto p = Parse(b);
        ASSERT_TRUE(p->ok) << p->reader.messages();
        ASSERT_EQ(p->reader.streamCount(), withAudio ? 2u : 1u);
        const AviStream& v = p->reader.stream(0);
        EXPECT_FALSE(v.useOpenDmlIndex);
        EXPECT_EQ(v.formatExtra(), header);
        ASSERT_EQ(v.idx1Index.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            std::vector<uint8_t> got;
            AviReadChunk(p->file, v.idx1Index[i], got);
            // The buffer may come back larger than the chunk, so it is cut before comparing.
            got.resize(v.idx1Index[i].size);
            EXPECT_EQ(got, frames[i]) << i;
            EXPECT_TRUE(v.idx1Index[i].key) << i;
        }
        if (withAudio) {
            std::vector<uint8_t> got;
            for (const AviFrameEntry& e : p->reader.stream(1).idx1Index) {
                std::vector<uint8_t> chunk;
                AviReadChunk(p->file, e, chunk);
                // Joined chunks must give the audio that went in, and bytesBefore must match what
                // has been collected so far.
                EXPECT_EQ(e.bytesBefore, got.size());
                got.insert(got.end(), chunk.begin(), chunk.begin() + e.size);
            }
            EXPECT_EQ(got, audio);
        }
    }
}
#endif

// A chunk is read only when the file holds all of it; a refused one leaves
// the buffer as it was.
TEST(AviReader, ReadChunkRefusesChunksPastTheEnd) {
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    fileio::MemoryFile file(bytes);
    // Covers the edges: an empty chunk exactly at the end is accepted, one byte further it isn't.
    // UINT64_MAX - 4 plus 8 wraps to 3, which a comparison of the plain sum would accept.
    struct Case {
        uint64_t position;
        uint32_t size;
        bool read;
    } cases[] = {
        {0, 1000, true},          {100, 900, true},        {1000, 0, true},        {100, 901, false},
        {1000, 1, false},         {1001, 0, false},        {8, 0x7FFFFFFF, false}, {8, 0xFFFFFFFF, false},
        {UINT64_MAX - 4, 8, false}, {UINT64_MAX, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + "+" + std::to_string(c.size));
        const AviFrameEntry entry{c.position, c.size, 0, 0, true};
        EXPECT_EQ(AviChunkInFile(entry, bytes.size()), c.read);
        // Filled with a known byte, so a refused read that touched or resized the buffer shows up.
        std::vector<uint8_t> buffer(16, 0xEE);
        if (!c.read) {
            EXPECT_THROW(AviReadChunk(file, entry, buffer), fileio::Error);
            EXPECT_EQ(buffer, std::vector<uint8_t>(16, 0xEE));
            continue;
        }
        AviReadChunk(file, entry, buffer);
        ASSERT_GE(buffer.size(), size_t(c.size));
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.size, bytes.begin() + std::ptrdiff_t(c.position)));
    }
    // a file that shrank after its index was read
    fileio::MemoryFile shorter(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 500));
    std::vector<uint8_t> buffer;
    EXPECT_THROW(AviReadChunk(shorter, AviFrameEntry{400, 200, 0, 0, true}, buffer), fileio::Error);
    EXPECT_TRUE(buffer.empty());
}

} // namespace

namespace {

TEST(AviReader, RepeatedSuperIndexEntriesReadNoMoreThanTheFile) {
    // every slot of the reserve points at the one standard index chunk
    std::vector<uint8_t> b = Written(40);
    uint64_t indx = Chunk(b, "indx").offset + 8;
    // The entries take what is left of the chunk after its 24-byte header.
    uint32_t slots = (Chunk(b, "indx").size - 24) / 16;
    Set32(b, indx + 4, slots);
    for (uint32_t i = 1; i < slots; ++i)
        std::memcpy(&b[indx + 24 + 16 * i], &b[indx + 24], 16);
    auto p = Parse(b);
    ASSERT_TRUE(p->ok);
    const AviStream& v = p->reader.stream(0);
    EXPECT_FALSE(v.useOpenDmlIndex);
    // The entry's size without the chunk header is what one read of the standard index costs, at
    // least 24 + 40 * 8 = 344 bytes here.
    uint64_t ixBytes = Get32(&b[indx + 24 + 8]) - 8;
    EXPECT_LE(v.openDmlIndex.size() * 8, b.size());
    // Reading stops once the total would exceed the file's size, so 40 entries come from each
    // whole read that fits. This keeps a small file from growing into a huge index.
    EXPECT_EQ(v.openDmlIndex.size(), 40 * (b.size() / ixBytes));
    EXPECT_NE(p->reader.messages().find("stream[0]: could not read standard index at: "), std::string::npos);
    // The old index is untouched, so the frames can still be found through it.
    EXPECT_EQ(v.idx1Index.size(), 40u);
}

#ifdef ZL_AVI_REGRESSIONS
// Runs over a folder given at build time; a file's name decides which further checks apply, so
// renaming one can switch its checks off.
TEST(AviReader, StoredCraftedFiles) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZL_AVI_REGRESSIONS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto p = Parse(b);
        // A file may be refused, but not without a reason in the messages.
        if (!p->ok) {
            EXPECT_FALSE(p->reader.messages().empty()) << entry.path();
        }
        if (entry.path().filename().string().rfind("ix-size-", 0) == 0) {
            EXPECT_NE(p->reader.messages().find("std index (ix..) "), std::string::npos) << entry.path();
        }
        if (entry.path().filename() == "idx1-from-file-start") {
            // every entry names its own chunk
            for (const auto& s : p->reader.streams())
                for (const AviFrameEntry& e : s->idx1Index) {
                    // Makes sure that the size field before the data can be read at all.
                    ASSERT_GE(e.position, 8u);
                    ASSERT_LE(e.position + e.size, b.size());
                    EXPECT_EQ(Get32(&b[e.position - 4]), e.size) << e.position;
                }
            EXPECT_FALSE(p->reader.stream(0).idx1Index.empty());
        }
        // rfind with start 0 tests for a prefix without searching the rest of the name.
        if (entry.path().filename().string().rfind("hdrl-size-", 0) == 0) {
            EXPECT_FALSE(p->ok);
            EXPECT_EQ(p->reader.messages(), "riff structure is corrupt or invalid\navih missing\n") << entry.path();
        }
        ++files;
    }
    // An empty or wrong folder would otherwise pass without checking anything.
    EXPECT_GT(files, 50u);
}
#endif

} // namespace
