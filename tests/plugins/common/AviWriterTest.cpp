/*
 * Drives AviWriter and AviStream against an in-memory file and checks the bytes they produce. The
 * writer tests share one pattern: set up streams, write the header, write chunks, finalize, then
 * walk the RIFF tree and look chunks up by id. Fields are read at fixed offsets from a chunk's
 * payload, and index entries are followed back to the chunks they describe. Later tests cover
 * segment limits, a full super index, wrong call order, write failures and the format blocks built
 * for audio and video streams.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "AviWriter.h"
#include "RiffWalk.h"

namespace {

using zltest::Get16;
using zltest::Get32;
using zltest::Get64;

const uint8_t kExtra[32] = {'Z', 'P', 'L', 'N', 32, 0, 0, 0, 7};

// One video stream (and optionally a 16-bit stereo audio stream) set up the
// way the plug-ins do.
struct Writer {
    // Must stay declared before avi. Members are destroyed in reverse order, and the AviWriter
    // destructor may still finalize into this file.
    fileio::MemoryFile file;
    std::unique_ptr<AviWriter> avi;
    // With first left at 0 setLimits is not called, so avix and planned are ignored and the writer
    // keeps its own defaults.
    explicit Writer(bool audio, uint64_t first = 0, uint64_t avix = 0, uint64_t planned = 0) {
        file.open("", fileio::kOpenWrite);
        avi = std::make_unique<AviWriter>(file);
        if (first)
            avi->setLimits(first, avix, planned);
        uint64_t v = avi->addStream(FourCC("vids"));
        avi->stream(v).setupVideo(64, 32, 24, FourCC("Z8RG"), 25, 1, 64 * 32 * 3, kExtra, 32);
        // 40000 microseconds per frame matches the rate of 25/1 given to the stream: 1000000 / 25.
        avi->setVideoInfo(64, 32, 40000);
        if (audio) {
            uint64_t a = avi->addStream(FourCC("auds"));
            avi->stream(a).setupAudio(1, 2, 48000, 16, 3);
        }
    }
};

// Byte i is seed * 31 + i modulo 256, so the first byte identifies the seed: seed 9 gives 279 -
// 256 = 23. The segment test relies on this to tell which frame a chunk holds.
std::vector<uint8_t> Payload(uint32_t size, uint32_t seed) {
    std::vector<uint8_t> p(size);
    for (uint32_t i = 0; i < size; ++i)
        p[i] = uint8_t(seed * 31 + i);
    return p;
}

// Returns the nth match, counted from 0, or null when there are too few. Lists are found by their
// type, such as "movi", and plain chunks by id. The short circuit lowers nth on matches alone:
// with nth = 1 the first match makes it 0 and the second is returned. The pointer refers into w,
// so w must outlive it and stay unchanged.
const zltest::WalkedChunk* Find(const std::vector<zltest::WalkedChunk>& w, const std::string& id, size_t nth = 0) {
    for (const auto& c : w)
        if ((c.id == id || c.type == id) && nth-- == 0)
            return &c;
    return nullptr;
}

TEST(AviWriter, SingleSegmentLayoutAndHeaders) {
    Writer w(true);
    w.avi->writeHeader();
    // Odd sizes (101, 333) need a pad byte, 0 gives an empty chunk that must still be indexed, and
    // 64 needs no padding.
    const uint32_t sizes[] = {101, 0, 64, 333};
    for (uint32_t i = 0; i < 4; ++i) {
        auto p = Payload(sizes[i], i);
        w.avi->writeChunk(0, p.data(), sizes[i], 1, true);
        // Eight bytes are two sample frames of 16-bit stereo, hence the duration of 2. Four such
        // chunks give the stream length of 8 checked below.
        auto a = Payload(8, i);
        w.avi->writeChunk(1, a.data(), 8, 2, false);
    }
    w.avi->finalize();
    const std::vector<uint8_t>& b = w.file.data();
    std::string error;
    auto walked = zltest::WalkAll(b, &error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(walked[0].type, "AVI ");
    EXPECT_EQ(Find(walked, "AVIX"), nullptr);

    const auto* avih = Find(walked, "avih");
    ASSERT_NE(avih, nullptr);
    // Offsets from the walk point at the chunk header; adding 8 skips the id and size to reach the
    // payload.
    const uint8_t* mh = &b[avih->offset + 8];
    EXPECT_EQ(avih->size, 56u);
    EXPECT_EQ(Get32(mh + 0), 40000u);    // dwMicroSecPerFrame
    EXPECT_EQ(Get32(mh + 12), 0x10u);    // dwFlags
    EXPECT_EQ(Get32(mh + 16), 4u);       // dwTotalFrames
    EXPECT_EQ(Get32(mh + 24), 2u);       // dwStreams
    EXPECT_EQ(Get32(mh + 28), 333u + 8 + 1);  // dwSuggestedBufferSize: header and pad
    EXPECT_EQ(Get32(mh + 32), 64u);
    EXPECT_EQ(Get32(mh + 36), 32u);

    const auto* strh = Find(walked, "strh");
    const uint8_t* sh = &b[strh->offset + 8];
    EXPECT_EQ(Get32(sh + 0), FourCC("vids"));
    EXPECT_EQ(Get32(sh + 4), FourCC("Z8RG"));
    EXPECT_EQ(Get32(sh + 20), 1u);    // dwScale
    EXPECT_EQ(Get32(sh + 24), 25u);   // dwRate
    EXPECT_EQ(Get32(sh + 32), 4u);    // dwLength
    // The stream header takes the largest payload alone, 333, while the main header above has 342
    // for the same chunk.
    EXPECT_EQ(Get32(sh + 36), 333u);  // dwSuggestedBufferSize
    EXPECT_EQ(Get32(sh + 40), 10000u);
    EXPECT_EQ(Get16(sh + 52), 64u);
    EXPECT_EQ(Get16(sh + 54), 32u);
    const auto* strf = Find(walked, "strf");
    // 40 bytes of BITMAPINFOHEADER plus the 32 extra bytes, which therefore start at 8 + 40 = 48
    // from the chunk header.
    EXPECT_EQ(strf->size, 72u);
    EXPECT_EQ(Get32(&b[strf->offset + 8]), 72u);  // biSize counts the extra bytes
    EXPECT_EQ(Get32(&b[strf->offset + 8 + 16]), FourCC("Z8RG"));
    EXPECT_EQ(std::memcmp(&b[strf->offset + 48], kExtra, 32), 0);
    const uint8_t* ash = &b[Find(walked, "strh", 1)->offset + 8];
    EXPECT_EQ(Get32(ash + 0), FourCC("auds"));
    EXPECT_EQ(Get32(ash + 20), 4u);          // block align
    // Rate divided by scale gives sample frames per second: 192000 / 4 = 48000.
    EXPECT_EQ(Get32(ash + 24), 48000u * 4);  // bytes per second
    EXPECT_EQ(Get32(ash + 32), 8u);          // sample frames
    EXPECT_EQ(Get32(ash + 44), 4u);
    EXPECT_EQ(Find(walked, "strf", 1)->size, 16u);
    const auto* dmlh = Find(walked, "dmlh");
    EXPECT_EQ(dmlh->size, 248u);
    EXPECT_EQ(Get32(&b[dmlh->offset + 8]), 4u);

    // index reserve, super index with one entry per stream
    const auto* movi = Find(walked, "movi");
    for (int s = 0; s < 2; ++s) {
        const auto* indx = Find(walked, "indx", size_t(s));
        // 24 bytes of index header plus 16 * 4097 bytes of entries, the reserve used when no
        // limits are set. The chunk keeps this size although a single entry is in use.
        EXPECT_EQ(indx->size, 65576u);
        const uint8_t* si = &b[indx->offset + 8];
        EXPECT_EQ(Get16(si), 4u);
        EXPECT_EQ(si[3], 0u);
        EXPECT_EQ(Get32(si + 4), 1u);
        EXPECT_EQ(Get32(si + 8), s == 0 ? FourCC("00dc") : FourCC("01wb"));
        const auto* ix = Find(walked, s == 0 ? "ix00" : "ix01");
        ASSERT_NE(ix, nullptr);
        // The super index holds the absolute file position of the ix chunk's header. The size
        // beside it includes that 8-byte header: 56 + 8 = 64. The duration is in stream units, so
        // 4 frames for video but 8 sample frames for audio.
        EXPECT_EQ(Get64(si + 24), ix->offset);
        EXPECT_EQ(Get32(si + 32), 8u * 4 + 32);
        EXPECT_EQ(Get32(si + 36), s == 0 ? 4u : 8u);
        const uint8_t* sx = &b[ix->offset + 8];
        EXPECT_EQ(ix->size, 24u + 8 * 4);
        EXPECT_EQ(Get16(sx), 2u);
        EXPECT_EQ(sx[3], 1u);
        EXPECT_EQ(Get32(sx + 4), 4u);
        EXPECT_EQ(Get64(sx + 12), movi->offset);
        for (int i = 0; i < 4; ++i) {
            const auto* chunk = Find(walked, s == 0 ? "00dc" : "01wb", size_t(i));
            // Standard index offsets count from the start of the movi list header and point at the
            // payload, past the chunk's own header.
            EXPECT_EQ(Get32(sx + 24 + 8 * i), chunk->offset + 8 - movi->offset);
            // The top bit of the size marks a chunk that is not a key frame; the audio chunks were
            // written with the key flag false.
            EXPECT_EQ(Get32(sx + 28 + 8 * i), chunk->size | (s == 0 ? 0 : 0x80000000u));
        }
    }
    // the ix chunks close the movi list
    EXPECT_EQ(Find(walked, "ix01")->offset + 8 + Find(walked, "ix01")->size, movi->offset + 8 + movi->size);

    const auto* idx1 = Find(walked, "idx1");
    ASSERT_NE(idx1, nullptr);
    ASSERT_EQ(idx1->size, 16u * 8);
    for (int i = 0; i < 8; ++i) {
        const uint8_t* e = &b[idx1->offset + 8 + 16 * i];
        // Entries follow write order, video and audio in turn: i = 5 is the audio chunk number 2.
        const auto* chunk = Find(walked, i % 2 ? "01wb" : "00dc", size_t(i / 2));
        EXPECT_EQ(Get32(e), FourCC(i % 2 ? "01wb" : "00dc"));
        EXPECT_EQ(Get32(e + 4), i % 2 ? 0u : 0x10u);
        // Unlike the ix entries, idx1 offsets count from the "movi" type field and point at the
        // chunk header. A chunk directly after that field has 4 here but 20 in the ix chunk.
        EXPECT_EQ(Get32(e + 8), chunk->offset - movi->offset - 8);
        EXPECT_EQ(Get32(e + 12), chunk->size);
    }
    // finalize again: nothing changes, nothing thrown
    std::vector<uint8_t> before = b;
    // b refers to the live file buffer, so the comparison needs the copy taken before this second
    // call.
    EXPECT_NO_THROW(w.avi->finalize());
    EXPECT_EQ(w.file.data(), before);
}

TEST(AviWriter, SegmentsStayUnderTheirLimits) {
    const uint64_t first = 8192, avix = 16384, planned = 65536;
    Writer w(true, first, avix, planned);
    w.avi->writeHeader();
    const int frames = 60;
    std::vector<uint32_t> sizes;
    for (int i = 0; i < frames; ++i) {
        // Sizes range from 700 to 1000, odd and even mixed; i = 9 gives 333 % 301 = 32, so 732.
        uint32_t size = 700 + uint32_t(i * 37 % 301);
        sizes.push_back(size);
        auto p = Payload(size, uint32_t(i));
        w.avi->writeChunk(0, p.data(), size, 1, true);
        if (i % 3 == 0)
            w.avi->writeChunk(1, p.data(), 64, 16, false);  // every payload is longer than 64
    }
    w.avi->finalize();
    const std::vector<uint8_t>& b = w.file.data();
    std::string error;
    auto walked = zltest::WalkAll(b, &error);
    ASSERT_EQ(error, "");
    std::vector<const zltest::WalkedChunk*> riffs;
    for (const auto& c : walked)
        if (c.depth == 0)
            riffs.push_back(&c);
    // Sixty frames of at least 700 bytes make 42000, more than the 8192 + 16384 = 24576 that two
    // segments may hold.
    ASSERT_GE(riffs.size(), 3u);
    EXPECT_EQ(riffs[0]->type, "AVI ");
    EXPECT_LE(riffs[0]->size + 8u, first);
    for (size_t i = 1; i < riffs.size(); ++i) {
        EXPECT_EQ(riffs[i]->type, "AVIX");
        EXPECT_LE(riffs[i]->size + 8u, avix);
        // the next chunk would not have fitted
        if (i + 1 < riffs.size()) {
            // 1000 is the largest frame size; the other terms allow for overhead and an audio
            // chunk. The last segment is exempt because it may end partly filled.
            EXPECT_GT(riffs[i]->size + 8u + 1000 + 16 + 16 * 2 + 64, avix);
        }
    }
    // reserve for ceil((65536 - 8192) / 16384) + 1 = 5 entries
    EXPECT_EQ(Find(walked, "indx")->size, 16u * 5 + 24);
    // every frame through the video super index and its standard indexes, in order
    const uint8_t* si = &b[Find(walked, "indx")->offset + 8];
    uint32_t segments = Get32(si + 4);
    EXPECT_EQ(segments, riffs.size());
    size_t frame = 0;
    uint32_t totalDuration = 0;
    for (uint32_t s = 0; s < segments; ++s) {
        // Entries are 16 bytes each after the 24-byte index header, and their positions are
        // absolute, so they also reach into AVIX segments.
        uint64_t ixPos = Get64(si + 24 + 16 * s);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(&b[ixPos]), 4), "ix00");
        EXPECT_EQ(Get32(si + 32 + 16 * s), Get32(&b[ixPos + 4]) + 8);
        const uint8_t* sx = &b[ixPos + 8];
        // Each standard index has its own base, the movi list of its segment, which keeps the
        // entry offsets within 32 bits.
        uint64_t base = Get64(sx + 12);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[base + 8]), 4), "movi");
        uint32_t n = Get32(sx + 4);
        totalDuration += Get32(si + 36 + 16 * s);
        for (uint32_t i = 0; i < n; ++i, ++frame) {
            // pos is the payload; the chunk's id and size lie 8 and 4 bytes before it.
            uint64_t pos = base + Get32(sx + 24 + 8 * i);
            ASSERT_LT(frame, sizes.size());
            EXPECT_EQ(Get32(sx + 28 + 8 * i), sizes[frame]);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[pos - 8]), 4), "00dc");
            EXPECT_EQ(Get32(&b[pos - 4]), sizes[frame]);
            EXPECT_EQ(b[pos], uint8_t(frame * 31));
        }
    }
    EXPECT_EQ(frame, size_t(frames));
    EXPECT_EQ(totalDuration, uint32_t(frames));
    // idx1 covers only the first RIFF; headers count everything
    const auto* idx1 = Find(walked, "idx1");
    uint32_t firstVideo = 0;
    for (uint32_t i = 0; i < idx1->size / 16; ++i)
        firstVideo += Get32(&b[idx1->offset + 8 + 16 * i]) == FourCC("00dc");
    const uint8_t* mh = &b[Find(walked, "avih")->offset + 8];
    // The main header's frame count stops at the first RIFF, in step with idx1, while dmlh and the
    // stream header hold the total.
    EXPECT_EQ(Get32(mh + 16), firstVideo);
    EXPECT_LT(firstVideo, uint32_t(frames));
    EXPECT_EQ(Get32(&b[Find(walked, "dmlh")->offset + 8]), uint32_t(frames));
    EXPECT_EQ(Get32(&b[Find(walked, "strh")->offset + 8 + 32]), uint32_t(frames));
}

TEST(AviWriter, SuperIndexCappedToItsReserve) {
    // a planned total that gives room for 2 entries, then many segments
    Writer w(false, 2048, 2048, 4096);
    w.avi->writeHeader();
    auto p = Payload(900, 1);
    for (int i = 0; i < 12; ++i)
        w.avi->writeChunk(0, p.data(), 900, 1, true);
    w.avi->finalize();
    std::string error;
    auto walked = zltest::WalkAll(w.file.data(), &error);
    ASSERT_EQ(error, "");
    const auto* indx = Find(walked, "indx");
    EXPECT_EQ(indx->size, 16u * 2 + 24);
    EXPECT_EQ(Get32(&w.file.data()[indx->offset + 8 + 4]), 2u);
}

TEST(AviWriter, OrderOfCallsAndFailures) {
    {
        Writer w(false);
        try {
            w.avi->writeChunk(0, "x", 1, 1, true);
            FAIL();
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "AviWriter::writeChunk: header is not written, writeHeader() must be called first");
        }
        // Before the header exists finalize writes nothing, and it does not block the writeHeader
        // call that follows.
        EXPECT_NO_THROW(w.avi->finalize());
        EXPECT_TRUE(w.file.data().empty());
        w.avi->writeHeader();
        try {
            w.avi->writeHeader();
            FAIL();
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "AviWriter::writeHeader: already called, header is already written");
        }
        // This writer was made without audio, so stream 0 is the only one and index 1 is out of
        // range.
        EXPECT_THROW(w.avi->writeChunk(1, "x", 1, 1, true), std::out_of_range);
    }
    {
        // never finalized explicitly: the destructor does it
        fileio::MemoryFile f;
        f.open("", fileio::kOpenWrite);
        {
            // The inner scope ends the writer's life while f still exists, so the result can be
            // inspected. The presence of idx1 shows that finalizing took place.
            AviWriter avi(f);
            avi.addStream(FourCC("vids"));
            avi.writeHeader();
            avi.writeChunk(0, "abc", 3, 1, true);
        }
        std::string error;
        auto walked = zltest::WalkAll(f.data(), &error);
        EXPECT_EQ(error, "");
        EXPECT_NE(Find(walked, "idx1"), nullptr);
    }
    {
        // a write failure passes to the caller; finalize reports one error
        Writer w(false);
        w.avi->writeHeader();
        // The budget is set after the header is written, so the failure falls on the chunk: 200
        // bytes cannot fit into 100.
        w.file.setWriteBudget(100);
        auto p = Payload(200, 0);
        EXPECT_THROW(w.avi->writeChunk(0, p.data(), 200, 1, true), fileio::WriteError);
        try {
            w.avi->finalize();
            FAIL();
        } catch (const fileio::Error& e) {
            EXPECT_STREQ(e.what(), "AviWriter::finalize: failed to correctly finalize avi");
        }
        // The failed attempt counts as done: the error is reported once and a further call is
        // quiet.
        EXPECT_NO_THROW(w.avi->finalize());
    }
}

TEST(AviStream, AudioFormats) {
    // formatSize is 16 for the plain block and 40 for the extensible one. The container is the bit
    // depth rounded up to whole bytes, so 20 bits take 24, and blockAlign is channels * container
    // / 8: 6 * 24 / 8 = 18. Mono with mask 0 stays plain, but stereo with mask 0 becomes
    // extensible.
    struct Case {
        uint16_t tag, channels, bits;
        uint32_t mask;
        uint32_t formatSize;
        uint16_t blockAlign, container;
    } cases[] = {
        {1, 2, 16, 3, 16, 4, 16},  {1, 1, 8, 0, 16, 1, 8},    {3, 2, 32, 3, 16, 8, 32}, {1, 6, 24, 0x3F, 40, 18, 24},
        {1, 2, 24, 3, 40, 6, 24},  {1, 2, 20, 3, 40, 6, 24},  {1, 1, 16, 4, 40, 2, 16}, {1, 2, 16, 0, 40, 4, 16},
    };
    for (const Case& c : cases) {
        AviStream s;
        s.setupAudio(c.tag, c.channels, 44100, c.bits, c.mask);
        ASSERT_EQ(s.format.size(), c.formatSize) << c.channels << " " << c.bits;
        const uint8_t* f = s.format.data();
        // The extensible block carries the marker 0xFFFE here, and the real tag moves to the first
        // byte of the GUID checked below.
        EXPECT_EQ(Get16(f), c.formatSize == 40 ? 0xFFFEu : c.tag);
        EXPECT_EQ(Get16(f + 2), c.channels);
        EXPECT_EQ(Get32(f + 8), 44100u * c.blockAlign);
        EXPECT_EQ(Get16(f + 12), c.blockAlign);
        EXPECT_EQ(Get16(f + 14), c.container);
        EXPECT_EQ(s.header.dwScale, c.blockAlign);
        EXPECT_EQ(s.header.dwSampleSize, c.blockAlign);
        if (c.formatSize == 40) {
            // 22 is the number of bytes after the 18-byte base structure, 40 - 18, and formatExtra
            // returns just that part.
            EXPECT_EQ(Get16(f + 16), 22u);
            // The valid bits keep the requested depth, such as 20, while the field at offset 14
            // holds the container's 24.
            EXPECT_EQ(Get16(f + 18), c.bits);
            EXPECT_EQ(Get32(f + 20), c.mask);
            const uint8_t guid[16] = {uint8_t(c.tag), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
            EXPECT_EQ(std::memcmp(f + 24, guid, 16), 0);
            EXPECT_TRUE(s.formatExtra().size() == 22);
        }
    }
    AviStream v;
    v.index = 12;
    v.setupVideo(-8, -4, 24, FourCC("Z0Y2"), 30000, 1001, 0, nullptr, 0);
    EXPECT_EQ(v.chunkId(), FourCC("12dc"));
    EXPECT_EQ(v.stdIndexChunkId(), FourCC("ix12"));
    // The frame rectangle takes absolute values, so a negative width or height still gives a
    // positive extent.
    EXPECT_EQ(v.header.rcFrame[2], 8);
    EXPECT_EQ(v.header.rcFrame[3], 4);
    EXPECT_TRUE(v.formatExtra().empty());
    AviStream t;
    t.header.fccType = FourCC("txts");
    t.index = 3;
    EXPECT_EQ(t.chunkId(), FourCC("03??"));
}

} // namespace
