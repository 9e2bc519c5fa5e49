// The decompression messages on an instance: the output offered first,
// sessions, null and corrupt frames, and frames decoded bit-exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TestInstance.h"
#include "VfwFormatTable.h"
#include "zephlane.h"

namespace vfw {
namespace {

// a compressed bitmap header with the engine's stream header for a pair
CodedFormat MakeCompressed(int32_t host, int32_t coded, int32_t w, int32_t h, int32_t colorMatrix = 2) {
    // The encode state must be set before the stream header is written, since the colour matrix
    // ends up in that header. The bitmap header declares 72 bytes, 40 plus the 32 of the stream
    // header behind it, and falls back to the generic code when the format's row has none of its
    // own.
    CodedFormat c;
    Engine e(true, true);
    EncodeState s = DefaultEncodeState();
    s.ColorMatrix = colorMatrix;
    e.SetEncodeState(s);
    EXPECT_TRUE(e.WriteStreamHeader(c.stream(), host, w, h, coded)) << host << " " << coded;
    const FormatRow row = FindFormatRowById(coded);
    *c.h() = BitmapInfoHeader{72, w, h, 1, uint16_t(row.bitCount), row.fourcc ? row.fourcc : kFccGeneric, 0, 0, 0, 0, 0};
    return c;
}

// The offered output follows the stream header: coded format 104 offers HDYC for colour matrix 2
// and YUY2 for 1. It needn't be the layout the frame was compressed from, as hosts 57 and 30 both
// get v210, which is format 11.
TEST(VfwDecompress, OutputOfferedFirstForEveryCompressedFormat) {
    const uint32_t y8 = FourCCBytes(0x59, 0x38, 0x20, 0x20), bra = FourCCBytes(0x42, 0x52, 0x41, 0x40);
    struct Case {
        int32_t host, coded, colour, width;
        uint32_t fourcc;
        int32_t bits;
        int32_t format;
    } cases[] = {
        {3, 101, 2, 64, kBiRgb, 24, 3},
        {2, 102, 2, 64, kBiRgb, 32, 2},
        {8, 106, 2, 64, MakeFourCC('A', 'Y', 'U', 'V'), 32, 8},
        {7, 103, 2, 64, MakeFourCC('Y', 'V', '2', '4'), 24, 7},
        {4, 104, 2, 64, MakeFourCC('H', 'D', 'Y', 'C'), 16, 5},
        {4, 104, 1, 64, MakeFourCC('Y', 'U', 'Y', '2'), 16, 4},
        {6, 105, 2, 64, MakeFourCC('Y', 'V', '1', '2'), 12, 6},
        {9, 107, 2, 62, y8, 8, 9},
        {47, 118, 2, 64, MakeFourCC('v', '4', '1', '0'), 30, 47},
        {11, 108, 2, 96, MakeFourCC('v', '2', '1', '0'), 20, 11},
        {57, 123, 2, 96, MakeFourCC('v', '2', '1', '0'), 20, 11},
        {30, 115, 2, 96, MakeFourCC('v', '2', '1', '0'), 20, 11},
        {33, 109, 2, 64, MakeFourCC('B', 'G', 'R', '0'), 48, 33},
        {31, 110, 2, 64, bra, 64, 31},
        {37, 111, 2, 64, MakeFourCC('B', 'G', 'R', '0'), 48, 33},
        {41, 112, 2, 64, bra, 64, 31},
        {38, 113, 2, 64, MakeFourCC('B', 'G', 'R', '0'), 48, 33},
        {42, 114, 2, 64, bra, 64, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coded << " colour " << c.colour);
        // The generic instance and one opened for an RGB variant must offer the same output. What
        // counts is the stream, not the code the instance was opened with.
        for (const char* variant : {"ZPLN", "Z8RG"}) {
            Instance in = Open(variant);
            for (int32_t height : {32, -32}) {
                CodedFormat z = MakeCompressed(c.host, c.coded, c.width, 32, c.colour);
                // The stream header keeps a height of 32, so for -32 the two headers agree in size
                // but not in sign. That is valid, and the sign is handed on to the offered output.
                z.h()->biHeight = height;
                EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, z.h(), nullptr), kIcerrOk);
                BitmapInfoHeader out{};
                ASSERT_EQ(Send(in.get(), kIcmDecompressGetFormat, z.h(), &out), kIcerrOk);
                EXPECT_EQ(out.biSize, 40u);
                EXPECT_EQ(out.biWidth, c.width);
                EXPECT_EQ(out.biHeight, height);
                EXPECT_EQ(out.biCompression, c.fourcc);
                EXPECT_EQ(out.biBitCount, c.bits);
                // The expected size comes from laying out the offered format without a buffer, not
                // the format that was compressed.
                PlaneRecord p[4];
                int64_t total = 0;
                ASSERT_TRUE(in->engine.InitPlanes(p, nullptr, c.format, c.width, 32, &total));
                // Y8 is the exception, because its bitmap rows are padded: (62 + 3) / 4 * 4 = 64
                // bytes a row, 2048 in all.
                if (c.format == 9)
                    total = (c.width + 3) / 4 * 4 * 32; // rows rounded up to 4 bytes
                EXPECT_EQ(out.biSizeImage, uint32_t(total));
                // Whatever the driver offers it must also accept when the application hands it
                // back.
                EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, z.h(), &out), kIcerrOk);
            }
        }
    }
}

// Two settings interact here: SuggestRGB makes RGB the first offer, and the 4:2:0 mask can forbid
// the conversion. The mask wins, both for the offer and for an RGB output the application asks for
// by itself.
TEST(VfwDecompress, SuggestRgbFollowsTheConversionMasks) {
    Instance in = Open("Z8Y0");
    CodedFormat z = MakeCompressed(6, 105, 64, 32);
    BitmapInfoHeader out{};
    in->settings.SuggestRGB = 1;
    // Changing the instance's settings isn't enough. They have to be passed to the engine again
    // after each edit.
    in->engine.SetGlobalSettings(in->settings);
    ASSERT_EQ(Send(in.get(), kIcmDecompressGetFormat, z.h(), &out), kIcerrOk);
    EXPECT_EQ(out.biCompression, kBiRgb);
    EXPECT_EQ(out.biBitCount, 24);
    in->settings.DecompSettings_YUV420 = 8; // no RGB for 4:2:0 streams
    in->engine.SetGlobalSettings(in->settings);
    ASSERT_EQ(Send(in.get(), kIcmDecompressGetFormat, z.h(), &out), kIcerrOk);
    EXPECT_EQ(out.biCompression, MakeFourCC('Y', 'V', '1', '2'));
    // The size is kept from the accepted YV12 offer, so the format is what gets this output
    // refused.
    BitmapInfoHeader rgb = out;
    rgb.biCompression = kBiRgb;
    rgb.biBitCount = 24;
    EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, z.h(), &rgb), kIcerrBadFormat);
    EXPECT_EQ(Send(in.get(), kIcmDecompressBegin, z.h(), &rgb), kIcerrBadFormat);
}

TEST(VfwDecompress, RefusedHeaders) {
    Instance in = Open("ZPLN");
    BitmapInfoHeader out{};
    // no stream header is looked at without an output
    BitmapInfoHeader junk{40, 5, 5, 1, 24, MakeFourCC('Z', '8', 'R', 'G'), 0, 0, 0, 0, 0};
    // The length of an output header is always 40 here, so it can be told even for an input that
    // would be refused.
    EXPECT_EQ(Send(in.get(), kIcmDecompressGetFormat, &junk, nullptr), 40);
    EXPECT_EQ(Send(in.get(), kIcmDecompressGetFormat, &junk, &out), kIcerrBadFormat);
    EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, &junk, nullptr), kIcerrBadFormat);
    EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, nullptr, nullptr), kIcerrBadParam);
    EXPECT_EQ(Send(in.get(), kIcmDecompressGetFormat, nullptr, &out), kIcerrBadParam);
    // Begin needs an output and calls its absence a bad parameter, while the query above takes a
    // null output as a question about the input alone.
    EXPECT_EQ(Send(in.get(), kIcmDecompressBegin, &junk, nullptr), kIcerrBadParam);
    // a stream header of another size than the bitmap
    CodedFormat big = MakeCompressed(3, 101, 1920, 1080);
    big.h()->biWidth = 320;
    big.h()->biHeight = 240;
    EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, big.h(), nullptr), kIcerrBadFormat);
    EXPECT_EQ(Send(in.get(), kIcmDecompressGetFormat, big.h(), &out), kIcerrBadFormat);
    // This output matches the input's bitmap header exactly, which leaves the stream header as the
    // one reason to refuse.
    BitmapInfoHeader rgb{40, 320, 240, 1, 24, kBiRgb, 320 * 240 * 3, 0, 0, 0, 0};
    EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, big.h(), &rgb), kIcerrBadFormat);
    EXPECT_EQ(Send(in.get(), kIcmDecompressBegin, big.h(), &rgb), kIcerrBadFormat);
    EXPECT_FALSE(in->sessionActive);
    // output of another size, and outputs without a route
    CodedFormat z = MakeCompressed(3, 101, 64, 32);
    // Two pixels narrower than the stream: the output must have the picture's own size.
    BitmapInfoHeader small{40, 62, 32, 1, 24, kBiRgb, 0, 0, 0, 0, 0};
    EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, z.h(), &small), kIcerrBadFormat);
    // The size is right in both of the next headers. The first names a known layout that an RGB
    // stream isn't converted to, the second an unknown code.
    BitmapInfoHeader yuy2{40, 64, 32, 1, 16, MakeFourCC('Y', 'U', 'Y', '2'), 0, 0, 0, 0, 0};
    EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, z.h(), &yuy2), kIcerrBadFormat);
    BitmapInfoHeader unknown{40, 64, 32, 1, 16, MakeFourCC('X', 'X', 'X', 'X'), 0, 0, 0, 0, 0};
    EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, z.h(), &unknown), kIcerrBadFormat);
    z.h()->biSize = 30; // below the bitmap header: no stream header at all
    EXPECT_EQ(Send(in.get(), kIcmDecompressQuery, z.h(), nullptr), kIcerrBadFormat);
}

// a frame compressed by an instance, and its output format
struct Coded {
    CodedFormat format;
    std::vector<uint8_t> frame;
};

// Compresses one picture in an instance of its own, with no begin message, so the frame message
// starts the session. The length of pixels goes into biSizeImage and thereby tells the driver how
// the rows are padded. The instance is gone on return, and the result holds everything a decoder
// needs.
Coded CompressFrame(const char* variant, uint32_t fourcc, int32_t bits, int32_t w, int32_t h,
                    std::vector<uint8_t>& pixels) {
    Coded c;
    Instance in = Open(variant);
    BitmapInfoHeader bi{40, w, h, 1, uint16_t(bits), fourcc, uint32_t(pixels.size()), 0, 0, 0, 0};
    EXPECT_EQ(Send(in.get(), kIcmCompressGetFormat, &bi, c.format.h()), kIcerrOk);
    // The buffer first gets the upper bound from the format message. After compression biSizeImage
    // holds the true length, and the frame is cut down to it.
    c.frame.resize(c.format.h()->biSizeImage);
    IcCompress ic = CompressRecord(&bi, pixels.data(), c.format.h(), c.frame.data());
    EXPECT_EQ(Send(in.get(), kIcmCompress, &ic, nullptr), kIcerrOk);
    c.frame.resize(c.format.h()->biSizeImage);
    return c;
}

// The value climbs by one every three bytes, with noise of 0 to 7 from the top bits of the seed.
// The highest is 199 + 7 = 206, so nothing wraps.
std::vector<uint8_t> Pixels(size_t n, uint32_t seed) {
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = uint8_t((i / 3) % 200 + (seed >> 29));
    }
    return p;
}

// One session per case goes through a good frame, null frames, damaged frames and a good frame
// again, with no begin in between. This shows that neither a skipped nor a failed frame spoils the
// session for the ones that follow.
TEST(VfwDecompress, RoundTripsAndFrameHandling) {
    struct Case {
        const char* variant;
        uint32_t fourcc;
        int32_t bits;
        int32_t w, h;
        size_t size;
        size_t rowBytes; // the bytes of a row that carry samples
    } cases[] = {
        {"Z8RG", kBiRgb, 24, 66, 40, 200 * 40, 198},           // bottom-up, DWORD-padded rows
        {"Z8RG", kBiRgb, 24, 64, -40, 64 * 3 * 40, 64 * 3},    // top-down
        {"Z8RA", kBiRgb, 32, 64, 40, 64 * 4 * 40, 64 * 4},
        {"Z8G0", FourCCBytes(0x59, 0x38, 0x20, 0x20), 8, 62, 40, 64 * 40, 62},
        {"Z8G0", FourCCBytes(0x59, 0x38, 0x20, 0x20), 8, 62, -40, 64 * 40, 62}, // top-down DWORD rows
        {"Z8Y4", MakeFourCC('Y', 'V', '2', '4'), 24, 64, 40, 64 * 40 * 3, 64 * 40 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variant << " " << c.w << "x" << c.h);
        std::vector<uint8_t> pixels = Pixels(c.size, uint32_t(c.w));
        // For 66x40 RGB24 this gives 8000 / 40 = 200 bytes, of which 198 are compared. The planar
        // case sets rowBytes to the whole size, so its stride is the whole picture and the
        // comparison loop runs once.
        const size_t stride = c.rowBytes == c.size ? c.size : c.size / size_t(c.h < 0 ? -c.h : c.h);
        // the padding of a row is not part of the picture
        auto same = [&](const std::vector<uint8_t>& decoded) {
            for (size_t r = 0; r < c.size; r += stride)
                if (std::memcmp(&pixels[r], &decoded[r], c.rowBytes) != 0)
                    return false;
            return true;
        };
        Coded coded = CompressFrame(c.variant, c.fourcc, c.bits, c.w, c.h, pixels);
        Instance in = Open("ZPLN");
        BitmapInfoHeader out{};
        // The coded header has a positive height even for a top-down source, so the offer is
        // bottom-up and the test has to set the sign it wants.
        ASSERT_EQ(Send(in.get(), kIcmDecompressGetFormat, coded.format.h(), &out), kIcerrOk);
        // a top-down source comes back as written when asked for top-down rows
        out.biHeight = c.h;
        EXPECT_EQ(out.biSizeImage, c.size);
        // The 16 bytes past the picture keep their 0x5A filling unless the decoder writes too far.
        std::vector<uint8_t> decoded(out.biSizeImage + 16, 0x5A);
        IcDecompress id{};
        id.lpbiInput = coded.format.h();
        id.lpInput = coded.frame.data();
        id.lpbiOutput = &out;
        id.lpOutput = decoded.data();
        // The length of the compressed frame travels in the input header's biSizeImage, so it has
        // to be set before each frame whose length differs.
        coded.format.h()->biSizeImage = uint32_t(coded.frame.size());
        ASSERT_EQ(Send(in.get(), kIcmDecompress, &id, nullptr), kIcerrOk);
        EXPECT_TRUE(in->sessionActive);
        EXPECT_TRUE(same(decoded));
        EXPECT_EQ(decoded[c.size], 0x5A);
        EXPECT_EQ(in->decompressStage.timer.count, 1);

        // null frames keep the previous picture
        std::vector<uint8_t> before = decoded;
        // A null frame can be announced in two ways, by the flag or by a length of zero. Both
        // answer ok, leave the output alone and don't count as a decoded frame.
        id.dwFlags = kIcDecompressNullFrame;
        EXPECT_EQ(Send(in.get(), kIcmDecompress, &id, nullptr), kIcerrOk);
        id.dwFlags = 0;
        coded.format.h()->biSizeImage = 0;
        EXPECT_EQ(Send(in.get(), kIcmDecompress, &id, nullptr), kIcerrOk);
        EXPECT_TRUE(decoded == before);
        EXPECT_EQ(in->decompressStage.timer.count, 1);

        // a corrupt frame fails, the next one decodes
        std::vector<uint8_t> corrupt = coded.frame;
        // The first 40 bytes stay intact, so the damage lies in the data further on and not at the
        // start of the frame.
        for (size_t i = 40; i < corrupt.size(); i += 3)
            corrupt[i] ^= 0xA5;
        id.lpInput = corrupt.data();
        coded.format.h()->biSizeImage = uint32_t(corrupt.size());
        EXPECT_EQ(Send(in.get(), kIcmDecompress, &id, nullptr), kIcerrBadSize);
        // Now the frame is also cut to 40 bytes, which has to fail in the same way.
        coded.format.h()->biSizeImage = 40;
        EXPECT_EQ(Send(in.get(), kIcmDecompress, &id, nullptr), kIcerrBadSize);
        id.lpInput = coded.frame.data();
        coded.format.h()->biSizeImage = uint32_t(coded.frame.size());
        // The output is cleared first. Otherwise the picture left from the earlier decode could
        // pass for a new one.
        std::fill(decoded.begin(), decoded.end(), 0);
        ASSERT_EQ(Send(in.get(), kIcmDecompress, &id, nullptr), kIcerrOk);
        EXPECT_TRUE(same(decoded));
        EXPECT_EQ(Send(in.get(), kIcmDecompressEnd, nullptr, nullptr), kIcerrOk);
        EXPECT_FALSE(in->sessionActive);

        // an output buffer said to be smaller than the picture is not written
        out.biSizeImage = uint32_t(c.size / 2);
        std::fill(decoded.begin(), decoded.end(), 0x11);
        EXPECT_EQ(Send(in.get(), kIcmDecompressBegin, coded.format.h(), &out), kIcerrOk);
        EXPECT_EQ(Send(in.get(), kIcmDecompress, &id, nullptr), kIcerrBadSize);
        EXPECT_EQ(decoded[0], 0x11);
        EXPECT_EQ(Send(in.get(), kIcmDecompressEnd, nullptr, nullptr), kIcerrOk);
        // A missing output pointer is a bad parameter even with no session open.
        IcDecompress nulls = id;
        nulls.lpOutput = nullptr;
        EXPECT_EQ(Send(in.get(), kIcmDecompress, &nulls, nullptr), kIcerrBadParam);
    }
}

// one flag marks a session of either direction: a frame of the other
// direction begins a session of its own
TEST(VfwDecompress, FramesOfTheOtherDirectionBeginTheirOwnSession) {
    const int32_t w = 32, h = 16;
    // Rows of 32 * 3 = 96 bytes need no padding, so whole buffers can be compared below.
    std::vector<uint8_t> pixels = Pixels(size_t(w) * 3 * h, 3);
    Coded coded = CompressFrame("Z8RG", kBiRgb, 24, w, h, pixels);
    coded.format.h()->biSizeImage = uint32_t(coded.frame.size());
    Instance in = Open("Z8RG");
    BitmapInfoHeader bgr{40, w, h, 1, 24, kBiRgb, uint32_t(pixels.size()), 0, 0, 0, 0};
    BitmapInfoHeader out = bgr;
    std::vector<uint8_t> decoded(pixels.size()), frame(coded.frame.size() * 2 + 4096);
    CodedFormat written;
    ASSERT_EQ(Send(in.get(), kIcmCompressGetFormat, &bgr, written.h()), kIcerrOk);
    // The buffer gets its final size before the record takes its address, as a later resize could
    // move it.
    frame.resize(written.h()->biSizeImage);
    IcCompress c = CompressRecord(&bgr, pixels.data(), written.h(), frame.data());
    IcDecompress d{};
    d.lpbiInput = coded.format.h();
    d.lpInput = coded.frame.data();
    d.lpbiOutput = &out;
    d.lpOutput = decoded.data();
    // Two rounds are needed to cover both changes of direction: the first goes from compressing to
    // decompressing, and the second starts by going back. No begin or end is sent between the
    // frames.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Send(in.get(), kIcmCompress, &c, nullptr), kIcerrOk);
        // The session flag is set in both directions, so the frame setup's own encoding mark is
        // what shows which one is in force.
        EXPECT_TRUE(in->frame.encoding);
        ASSERT_EQ(Send(in.get(), kIcmDecompress, &d, nullptr), kIcerrOk);
        EXPECT_FALSE(in->frame.encoding);
        EXPECT_TRUE(decoded == pixels);
    }
}

TEST(VfwDecompress, BottomUpOutputOfABottomUpSource) {
    const int32_t w = 64, h = 40;
    // The 192-byte rows are free of padding, so the decoded buffer must equal the source as a
    // whole.
    std::vector<uint8_t> pixels = Pixels(size_t(w) * 3 * h, 7);
    Coded coded = CompressFrame("Z8RG", kBiRgb, 24, w, h, pixels);
    Instance in = Open("Z8RG");
    BitmapInfoHeader out{};
    ASSERT_EQ(Send(in.get(), kIcmDecompressGetFormat, coded.format.h(), &out), kIcerrOk);
    EXPECT_GT(out.biHeight, 0);
    std::vector<uint8_t> decoded(out.biSizeImage);
    // An explicit begin lets the status be checked before any frame has been decoded: begin alone
    // must fill in the row order, the state and the format name.
    ASSERT_EQ(Send(in.get(), kIcmDecompressBegin, coded.format.h(), &out), kIcerrOk);
    EXPECT_TRUE(in->status.bottomUp);
    EXPECT_EQ(in->status.state, kTrayDecompressing);
    EXPECT_STREQ(in->status.hostFormat, "RGB24");
    IcDecompress id{};
    coded.format.h()->biSizeImage = uint32_t(coded.frame.size());
    id.lpbiInput = coded.format.h();
    id.lpInput = coded.frame.data();
    id.lpbiOutput = &out;
    id.lpOutput = decoded.data();
    ASSERT_EQ(Send(in.get(), kIcmDecompress, &id, nullptr), kIcerrOk);
    // Source and output are both bottom-up, so the rows must come back in the order they were
    // given, without a flip.
    EXPECT_TRUE(decoded == pixels);
}

} // namespace
} // namespace vfw
