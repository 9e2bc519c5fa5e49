// The engine as the codec driver calls it: the stream header value, the
// plane check codes of Compress, and a stream driven through the operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/Engine.h"

using namespace zl;

namespace {

// A header that parses, with values chosen so that the edits in the test below each change one
// property of it.
StreamHeader Valid() {
    StreamHeader h;
    h.format = ZEPHLANE_FORMAT_COMP_YUV420;
    h.codeLengthLimit = 12;
    h.colorSpace = 1;
    h.flags = 2u << 20 | StreamHeader::kFlagAlwaysSet | StreamHeader::kFlagInterlaced;
    h.width = h.width2 = 1920;
    h.height = 1080;
    h.blockHeight = 28;
    return h;
}

// Fills the record without any check, so that planes which do not fit can be built on purpose.
PlaneRecord Plane(uint8_t* data, int32_t stride, int32_t size) {
    PlaneRecord p;
    p.data = data;
    p.stride = stride;
    p.size = size;
    return p;
}

} // namespace

TEST(StreamHeaderValue, WriteParseAndSameStream) {
    const StreamHeader h = Valid();
    uint8_t b[32];
    h.Write(b);
    // Fields are little-endian: 1920 is 0x0780 and is stored as 0x80, 0x07. The flags 0x00220002
    // in bytes 12 to 15 combine coder mode 2 from bit 20 up, the always-set bit 0x20000 and the
    // interlaced bit 0x2.
    const uint8_t expect[32] = {'Z', 'P', 'L', 'N', 32, 0, 0, 0, 7, 105, 12, 1, 2, 0, 0x22, 0,
                                0x80, 0x07, 0, 0, 0x38, 0x04, 0, 0, 0x80, 0x07, 0, 0, 28, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b, expect, 32), 0);
    StreamHeader p;
    ASSERT_TRUE(StreamHeader::Parse(b, 32, p));
    EXPECT_EQ(p.CoderMode(), 2);
    EXPECT_TRUE(p.Interlaced());
    EXPECT_FALSE(p.FullRange());
    EXPECT_EQ(p.EffectiveColorSpace(), 1);
    EXPECT_TRUE(h.SameStream(p));

    // Parsing and belonging to the same stream are separate questions, so each edit has an answer
    // for both. A wrong magic stops Parse, yet SameStream does not look at it.
    struct Case {
        const char* name;
        void (*edit)(uint8_t*);
        bool parses;
        bool same; // as a frame's header copy
    };
    // The version 0 row changes byte 8 alone. The mode bits still say 2, but that version counts
    // as coder mode 1, so the streams differ. The two height rows sit on either side of the
    // largest positive 32-bit signed value.
    const Case cases[] = {
        {"block height", [](uint8_t* x) { x[28] = 30; }, true, true},
        {"second width", [](uint8_t* x) { x[24] = 1; }, true, true},
        {"always-set flag", [](uint8_t* x) { x[14] = 0x20; }, true, true},
        {"version 0, coder mode 1", [](uint8_t* x) { x[8] = 0; }, true, false},
        {"version 8", [](uint8_t* x) { x[8] = 8; }, false, true},
        {"magic", [](uint8_t* x) { x[3] = 'M'; }, false, true},
        {"size field 33", [](uint8_t* x) { x[4] = 33; }, false, true},
        {"width 0", [](uint8_t* x) { std::memset(x + 16, 0, 4); }, false, false},
        {"height 2^31", [](uint8_t* x) { Write32(x + 20, 0x80000000u); }, false, false},
        {"height 2^31 - 1", [](uint8_t* x) { Write32(x + 20, 0x7FFFFFFFu); }, true, false},
        {"format", [](uint8_t* x) { x[9] = 104; }, true, false},
        {"code-length limit", [](uint8_t* x) { x[10] = 14; }, true, false},
        {"colour space", [](uint8_t* x) { x[11] = 2; }, true, false},
        {"full range", [](uint8_t* x) { x[12] |= 4; }, true, false},
        {"coder mode", [](uint8_t* x) { x[14] = 0x32; }, true, false},
    };
    for (const Case& c : cases) {
        uint8_t x[32];
        // Every case edits a fresh copy, so changes do not add up.
        std::memcpy(x, b, 32);
        c.edit(x);
        StreamHeader out;
        EXPECT_EQ(StreamHeader::Parse(x, 32, out), c.parses) << c.name;
        // Decode is used here since it also gives the fields of headers that Parse refuses.
        EXPECT_EQ(h.SameStream(StreamHeader::Decode(x)), c.same) << c.name;
    }
    // One byte short of a header fails, and so does a null pointer even with a full length
    // claimed.
    EXPECT_FALSE(StreamHeader::Parse(b, 31, p));
    EXPECT_FALSE(StreamHeader::Parse(nullptr, 32, p));
    // RGB streams always work in BT.709, YUV streams read 0 as BT.709
    StreamHeader rgb = Valid();
    // The stored colour space is still 1 here, so the 2 below shows that the RGB format overrides
    // the field.
    rgb.format = ZEPHLANE_FORMAT_COMP_RGB;
    EXPECT_EQ(rgb.EffectiveColorSpace(), 2);
    StreamHeader zero = Valid();
    zero.colorSpace = 0;
    EXPECT_EQ(zero.EffectiveColorSpace(), 2);
}

// A BGRX stream through the driver's operations; a plane set that does not
// fit leaves its code in the engine's last error.
TEST(EngineFace, CompressDecompressAndPlaneCheckCodes) {
    Zephlane z(true, true);
    z.SetNumThreads(2);
    const int32_t w = 64, h = 40;
    ASSERT_TRUE(z.IsRouteSupported(ZEPHLANE_FORMAT_BGRX, kFormatAny, w, h));
    ASSERT_EQ(z.GetStreamHeaderSize(ZEPHLANE_FORMAT_BGRX, w, h, kFormatAny), 32);
    uint8_t header[32];
    ASSERT_TRUE(z.WriteStreamHeader(header, ZEPHLANE_FORMAT_BGRX, w, h, kFormatAny));
    const int32_t maxFrame = z.GetMaxFrameSize(ZEPHLANE_FORMAT_BGRX, w, h, ZEPHLANE_FORMAT_COMP_RGB);
    ASSERT_GT(maxFrame, 0);

    CompressInfo enc;
    ASSERT_TRUE(z.InitCompressInfo(enc, header, ZEPHLANE_FORMAT_BGRX));
    // The 64 spare bytes leave room to move the start up to a 16-byte boundary, which takes at
    // most 15.
    std::vector<uint8_t> pixels(size_t(w) * h * 4 + 64);
    // The fourth byte of each pixel is a constant 255, because the row comparison at the end
    // covers it as well.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i & 3) == 3 ? 255 : i * 3 / 7);
    // Rounds up to a multiple of 16: an address ending in 0x09 becomes one ending in 0x10, and an
    // aligned one stays.
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pixels.data()) + 15) & ~uintptr_t(15));
    ASSERT_TRUE(z.InitFramePlanes(enc, base));
    const PlaneRecord good = enc.hostPlanes[0];
    EXPECT_EQ(good.stride, w * 4);
    std::vector<uint8_t> frame(static_cast<size_t>(maxFrame));
    enc.compressedData = frame.data();

    struct Case {
        const char* name;
        PlaneRecord plane;
        int32_t code;
    };
    // Each plane has a single defect, so only one code can be right. With a good stride of 256,
    // 258 breaks the multiple of 4, while 252 keeps it and is merely too short. A null pointer
    // shares the code of a misaligned one.
    const Case cases[] = {
        {"no data", Plane(nullptr, good.stride, good.size), PLANES_POINTER_MISALIGNED},
        {"odd pointer", Plane(good.data + 1, good.stride, good.size), PLANES_POINTER_MISALIGNED},
        {"stride 0", Plane(good.data, 0, good.size), PLANES_STRIDE_MISALIGNED},
        {"stride not a multiple of 4", Plane(good.data, good.stride + 2, good.size),
         PLANES_STRIDE_MISALIGNED},
        {"stride short", Plane(good.data, good.stride - 4, good.size), PLANES_STRIDE_TOO_SMALL},
        {"size short", Plane(good.data, good.stride, good.size - 1), PLANES_SIZE_TOO_SMALL},
    };
    for (const Case& c : cases) {
        enc.hostPlanes[0] = c.plane;
        EXPECT_EQ(z.Compress(enc), 0u) << c.name;
        EXPECT_EQ(z.LastError(), c.code) << c.name;
        // The code stays until it is cleared. Without this, the second misaligned-stride case
        // could pass on the code left by the first.
        z.ClearLastError();
        EXPECT_EQ(z.LastError(), 0);
    }
    // The same CompressInfo is used again with its good plane, so the refused calls must not have
    // spoiled it or the engine.
    enc.hostPlanes[0] = good;
    const uint32_t size = z.Compress(enc);
    // The frame begins with a copy of the 32-byte stream header, so a real one has to be longer.
    ASSERT_GT(size, 32u);
    EXPECT_EQ(z.LastError(), 0);
    EXPECT_EQ(std::memcmp(frame.data(), header, 32), 0);

    // decode into a second buffer, bottom-up
    ASSERT_TRUE(z.AcceptStreamHeader(header, 32, ZEPHLANE_FORMAT_BGRX));
    StreamHeaderRecord stored;
    ASSERT_TRUE(Zephlane::StoreStreamHeader(stored, header, 32));
    EXPECT_EQ(z.DefaultOutputFormat(stored.fields), ZEPHLANE_FORMAT_BGRX);
    z.SetFlipRequested(true);
    CompressInfo dec;
    ASSERT_TRUE(z.InitDecompressInfo(dec, header, 32, ZEPHLANE_FORMAT_BGRX));
    std::vector<uint8_t> out(pixels.size());
    uint8_t* outBase = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(out.data()) + 15) & ~uintptr_t(15));
    ASSERT_TRUE(z.InitFramePlanes(dec, outBase));
    dec.compressedData = frame.data();
    dec.compressedSize = size;
    ASSERT_EQ(z.Decompress(dec), DECOMPRESS_OK);
    // Output row 0 must equal source row 39, row 1 row 38 and so on. The comparison is exact, so
    // this content must survive coding without loss.
    for (int32_t y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(outBase + size_t(y) * good.stride, base + size_t(h - 1 - y) * good.stride,
                              size_t(good.stride)),
                  0)
            << "row " << y;
    // 20 bytes cannot even hold the frame's header copy, so decoding must report corruption.
    dec.compressedSize = 20;
    EXPECT_EQ(z.Decompress(dec), DECOMPRESS_CORRUPT);
}
