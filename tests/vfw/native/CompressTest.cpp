// The compression messages on an instance: formats, sizes, strides, sessions
// and frames decoded back through the core's C interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "TestInstance.h"
#include "VfwFormatTable.h"
#include "zephlane.h"

namespace vfw {
namespace {

// A negative h asks for top-down rows, as in any Windows bitmap header. With image left at 0 the
// driver has to work out the input size itself. The 2835 pixels per metre serve as a marker that a
// test can look for in the output header.
BitmapInfoHeader Bitmap(uint32_t fourcc, int32_t bits, int32_t w, int32_t h, uint32_t image = 0) {
    BitmapInfoHeader b{};
    b.biSize = 40;
    b.biWidth = w;
    b.biHeight = h;
    b.biPlanes = 1;
    b.biBitCount = uint16_t(bits);
    b.biCompression = fourcc;
    b.biSizeImage = image;
    b.biXPelsPerMeter = 2835;
    return b;
}

// a frame of a raw layout with the engine's default strides and varied samples
struct Frame {
    // The buffer is 64 bytes longer than the picture. Those tail bytes stay zero and are not
    // counted in size.
    std::vector<uint8_t> bytes;
    uint32_t size = 0;
    Frame(int32_t format, int32_t w, int32_t h, uint32_t seed = 1) {
        // InitPlanes with a null base only lays out the planes, so total gives the byte count
        // before any buffer exists.
        Engine e(true, true);
        PlaneRecord p[4];
        int64_t total = 0;
        EXPECT_TRUE(e.InitPlanes(p, nullptr, format, w, h, &total));
        size = uint32_t(total);
        bytes.resize(size + 64);
        uint32_t x = seed;
        for (uint32_t i = 0; i < size; ++i) {
            x = x * 1103515245u + 12345u;
            // The sum peaks at 6 * 9 + 15 = 69, so it never wraps a byte. The same seed gives the
            // same picture, which keeps failures repeatable.
            bytes[i] = uint8_t((i % 7) * 9 + ((x >> 16) & 15));
        }
    }
};

// decodes a frame through the C interface into the raw format it came from
std::vector<uint8_t> DecodeWithCore(const uint8_t* header, const uint8_t* frame, uint32_t size, int32_t format,
                                    int32_t w, int32_t h) {
    // The checks here are EXPECT and not ASSERT because a fatal gtest assertion needs a function
    // returning void. The library is initialised, used and closed on each call, so no state of the
    // core carries over from one decoded frame to the next.
    int32_t handle = 0;
    EXPECT_EQ(zephlane_library_init(), 0);
    EXPECT_EQ(zephlane_open(&handle), 0);
    ZephlaneFrameType out{w, h, format};
    EXPECT_EQ(zephlane_decompress_begin(handle, header, 32, &out, nullptr), 0);
    ZephlanePlanes planes{};
    // The planes are laid out twice: first with a null buffer to learn their sizes, then over the
    // allocated pixels so that the decoder has somewhere to write. The vector must not be resized
    // after the second call, or the plane pointers would dangle.
    EXPECT_EQ(zephlane_init_planes_common(handle, &out, &planes, nullptr), 0);
    size_t total = 0;
    for (auto& p : planes.plane)
        total += size_t(p.size);
    std::vector<uint8_t> pixels(total);
    EXPECT_EQ(zephlane_init_planes_common(handle, &out, &planes, pixels.data()), 0);
    EXPECT_EQ(zephlane_decompress(handle, frame, int32_t(size), &planes), 0);
    zephlane_close(handle);
    zephlane_library_close();
    return pixels;
}

TEST(VfwCompress, OutputFormatOfA1080pInput) {
    Instance in = Open("Z8RG");
    // Both row orders must give the same coded format: the output height is 1080 even when the
    // input says -1080.
    for (int32_t height : {1080, -1080}) {
        const BitmapInfoHeader bgr = Bitmap(kBiRgb, 24, 1920, height, 1920 * 3 * 1080);
        // Without an output the answer is the byte count to allocate: 40 for the bitmap header
        // plus 32 for the stream header.
        EXPECT_EQ(Send(in.get(), kIcmCompressGetFormat, &bgr, nullptr), 72);
        CodedFormat out;
        ASSERT_EQ(Send(in.get(), kIcmCompressGetFormat, &bgr, out.h()), kIcerrOk);
        EXPECT_EQ(out.h()->biSize, 72u);
        EXPECT_EQ(out.h()->biWidth, 1920);
        EXPECT_EQ(out.h()->biHeight, 1080);
        EXPECT_EQ(out.h()->biPlanes, 1);
        EXPECT_EQ(out.h()->biBitCount, 24);
        EXPECT_EQ(out.h()->biCompression, MakeFourCC('Z', '8', 'R', 'G'));
        EXPECT_EQ(out.h()->biXPelsPerMeter, 2835);
        // The size offered is the engine's own bound plus 772 bytes, and the size message further
        // down has to return the same sum. An application allocates its frame buffer from either
        // of them.
        const uint32_t engineMax = uint32_t(in->engine.GetMaxFrameSize(3, 1920, 1080, 101));
        EXPECT_EQ(out.h()->biSizeImage, engineMax + 772);
        EXPECT_EQ(std::memcmp(out.stream(), "ZPLN", 4), 0);
        EXPECT_EQ(out.stream()[9], 101);
        // the size message reads the stream header, not the bitmap
        EXPECT_EQ(Send(in.get(), kIcmCompressGetSize, &bgr, out.h()), Lresult(engineMax + 772));
        EXPECT_EQ(Send(in.get(), kIcmCompressQuery, &bgr, out.h()), kIcerrOk);
        // The copy takes the bitmap header without the stream bytes behind it. A biSize of 40
        // declares exactly that, and the size message must then refuse instead of reading past the
        // structure.
        BitmapInfoHeader bare = *out.h();
        bare.biSize = 40;
        EXPECT_EQ(Send(in.get(), kIcmCompressGetSize, &bgr, &bare), kIcerrBadFormat);
    }
}

// The output depth describes the coded format and not the input: 16-bit YUY2 into Z8Y2 reports 24,
// and 48-bit b48r into Z2RG reports 36.
TEST(VfwCompress, BitCountOfEveryVariantsOutput) {
    struct Case {
        const char* variant;
        uint32_t fourcc;
        int32_t bits;
        int32_t outBits;
    } cases[] = {
        {"Z8RG", kBiRgb, 24, 24}, {"Z8RA", kBiRgb, 32, 32},  {"Z8YA", MakeFourCC('A', 'Y', 'U', 'V'), 32, 32},
        {"Z8Y4", kBiRgb, 24, 24}, {"Z8Y2", MakeFourCC('Y', 'U', 'Y', '2'), 16, 24},
        {"Z8Y0", MakeFourCC('Y', 'V', '1', '2'), 12, 24}, {"Z8G0", FourCCBytes(0x59, 0x38, 0x20, 0x20), 8, 24},
        {"Z0RG", MakeFourCC('B', 'G', 'R', '0'), 48, 30}, {"Z0RA", FourCCBytes(0x42, 0x52, 0x41, 0x40), 64, 40},
        {"Z0Y2", MakeFourCC('v', '2', '1', '0'), 20, 20}, {"Z2RG", MakeFourCC('b', '4', '8', 'r'), 48, 36},
        {"Z4RA", MakeFourCC('b', '6', '4', 'a'), 64, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        Instance in = Open(c.variant);
        // The width of 96 suits the v210 row too, whose 128-byte units hold 48 pixels.
        const BitmapInfoHeader b = Bitmap(c.fourcc, c.bits, 96, 64);
        CodedFormat out;
        ASSERT_EQ(Send(in.get(), kIcmCompressGetFormat, &b, out.h()), kIcerrOk);
        EXPECT_EQ(out.h()->biBitCount, c.outBits);
        // Byte 9 of the stream header holds the coded format's id, which has to be the id of the
        // variant the instance was opened as.
        EXPECT_EQ(out.stream()[9], in->variant.id);
        EXPECT_EQ(Send(in.get(), kIcmCompressQuery, &b, nullptr), kIcerrOk);
    }
}

TEST(VfwCompress, QueriesThatFail) {
    Instance in = Open("Z8RG");
    const BitmapInfoHeader bgr = Bitmap(kBiRgb, 24, 640, 360);
    CodedFormat out;
    ASSERT_EQ(Send(in.get(), kIcmCompressGetFormat, &bgr, out.h()), kIcerrOk);
    // A 638-pixel input against an output header made for 640: the two sizes must agree.
    BitmapInfoHeader narrow = bgr;
    narrow.biWidth -= 2;
    EXPECT_EQ(Send(in.get(), kIcmCompressQuery, &narrow, out.h()), kIcerrBadFormat);
    EXPECT_EQ(Send(in.get(), kIcmCompressQuery, nullptr, out.h()), kIcerrBadParam);
    EXPECT_EQ(Send(in.get(), kIcmCompressGetFormat, nullptr, nullptr), kIcerrBadParam);
    // Asking for the size alone succeeds even for an input that can't be compressed, since 72
    // doesn't depend on it. The input is judged once a header has to be written.
    const BitmapInfoHeader rgb16 = Bitmap(kBiRgb, 16, 640, 360);
    EXPECT_EQ(Send(in.get(), kIcmCompressQuery, &rgb16, nullptr), kIcerrBadFormat);
    EXPECT_EQ(Send(in.get(), kIcmCompressGetFormat, &rgb16, nullptr), 72);
    EXPECT_EQ(Send(in.get(), kIcmCompressGetFormat, &rgb16, out.h()), kIcerrBadFormat);
    // These widths are refused from the input header alone, as no output is passed.
    for (int32_t w : {0, -640, 3}) {
        BitmapInfoHeader odd = bgr;
        odd.biWidth = w;
        EXPECT_EQ(Send(in.get(), kIcmCompressQuery, &odd, nullptr), kIcerrBadFormat) << w;
    }
    // a stream header of another size than the bitmap is refused
    CodedFormat hostile;
    const BitmapInfoHeader big = Bitmap(kBiRgb, 24, 1920, 1080);
    ASSERT_EQ(Send(in.get(), kIcmCompressGetFormat, &big, hostile.h()), kIcerrOk);
    // After this edit both bitmap headers say 640x360 while the stream header still says
    // 1920x1080. Comparing the bitmap headers would find nothing wrong, so the refusal has to come
    // from the stream header.
    hostile.h()->biWidth = 640;
    hostile.h()->biHeight = 360;
    EXPECT_EQ(Send(in.get(), kIcmCompressQuery, &bgr, hostile.h()), kIcerrBadFormat);
    EXPECT_EQ(Send(in.get(), kIcmCompressBegin, &bgr, hostile.h()), kIcerrBadFormat);
    // A refused begin must leave no session behind, or a later frame would run on a setup that was
    // never completed.
    EXPECT_FALSE(in->sessionActive);
    // the generic decoder has no compressed format of its own
    Instance generic(OpenInstance(nullptr));
    EXPECT_EQ(Send(generic.get(), kIcmCompressQuery, &bgr, nullptr), kIcerrBadFormat);
    EXPECT_EQ(Send(generic.get(), kIcmCompressGetFormat, &bgr, out.h()), kIcerrBadFormat);
    // Begin succeeds here because out still carries the stream header that the Z8RG instance
    // wrote. The generic instance can't offer a format, but it can compress to one it is given.
    EXPECT_EQ(Send(generic.get(), kIcmCompressBegin, &bgr, out.h()), kIcerrOk);
}

// For 8-bit rows of 1918 pixels the image size tells the row layout: 1920 * 1080 bytes mean rows
// padded to 4 bytes, 1918 * 1080 mean tight rows, and 1917 * 1080 can't hold the picture. The sign
// of the height changes none of these answers.
TEST(VfwCompress, DwordRowsAndInputSizes) {
    struct Case {
        uint32_t image;
        Lresult result;
        int32_t stride;
    } cases[] = {
        {1920 * 1080, kIcerrOk, 1920},
        {1918 * 1080, kIcerrOk, 1918},
        {1917 * 1080, kIcerrBadSize, 0},
    };
    const uint32_t y8 = FourCCBytes(0x59, 0x38, 0x20, 0x20);
    for (const Case& c : cases) {
        for (int32_t height : {1080, -1080}) {
            SCOPED_TRACE(testing::Message() << c.image << " rows " << height);
            // A new instance for each case makes the frame message begin the session itself, with
            // this case's image size.
            Instance in = Open("Z8G0");
            BitmapInfoHeader bi = Bitmap(y8, 8, 1918, height, c.image);
            CodedFormat out;
            ASSERT_EQ(Send(in.get(), kIcmCompressGetFormat, &bi, out.h()), kIcerrOk);
            // The pixels are allocated for the widest stride in the table, so no case can read
            // past them whatever size its header claims.
            std::vector<uint8_t> pixels(1920 * 1080, 7), coded(out.h()->biSizeImage);
            IcCompress ic = CompressRecord(&bi, pixels.data(), out.h(), coded.data());
            EXPECT_EQ(Send(in.get(), kIcmCompress, &ic, nullptr), c.result);
            EXPECT_TRUE(in->sessionActive); // the implicit begin holds even when the frame fails
            if (c.result == kIcerrOk) {
                EXPECT_EQ(in->frame.hostPlanes[0].stride, c.stride);
            }
        }
    }
}

// Header sizes are checked on each frame and not only at begin: the test edits biSizeImage between
// frames of one session, and the record sees the change because it points at bi.
TEST(VfwCompress, RgbSizeZeroIsComputedAndShortInputsFail) {
    Instance in = Open("Z8RG");
    BitmapInfoHeader bi = Bitmap(kBiRgb, 24, 66, -40, 0);
    CodedFormat out;
    ASSERT_EQ(Send(in.get(), kIcmCompressGetFormat, &bi, out.h()), kIcerrOk);
    Frame f(3, 66, 40);
    // The buffer is allocated before the first frame because compressing replaces biSizeImage, the
    // upper bound, with the length of the frame written.
    std::vector<uint8_t> coded(out.h()->biSizeImage);
    uint32_t flags = 0;
    IcCompress ic = CompressRecord(&bi, f.bytes.data(), out.h(), coded.data(), nullptr, &flags);
    EXPECT_EQ(Send(in.get(), kIcmCompressBegin, &bi, out.h()), kIcerrOk);
    EXPECT_EQ(Send(in.get(), kIcmCompress, &ic, nullptr), kIcerrOk);
    EXPECT_EQ(flags, kAviifKeyframe);
    EXPECT_EQ(in->rawBytes, uint64_t(200 * 40)); // 66 * 3 rounded up to 200 bytes a row
    // One byte less than the picture needs must fail, yet the session stays usable and the next
    // frame with the full size succeeds without a new begin.
    bi.biSizeImage = f.size - 1;
    EXPECT_EQ(Send(in.get(), kIcmCompress, &ic, nullptr), kIcerrBadSize);
    EXPECT_TRUE(in->sessionActive);
    bi.biSizeImage = f.size;
    EXPECT_EQ(Send(in.get(), kIcmCompress, &ic, nullptr), kIcerrOk);
    // Two of the three frames so far succeeded. The refused one is not counted by the stage's
    // timer.
    EXPECT_EQ(in->compressStage.timer.count, 2);
    IcCompress nulls = ic;
    nulls.lpOutput = nullptr;
    EXPECT_EQ(Send(in.get(), kIcmCompress, &nulls, nullptr), kIcerrBadParam);
    EXPECT_EQ(Send(in.get(), kIcmCompress, nullptr, nullptr), kIcerrBadParam);
    EXPECT_EQ(Send(in.get(), kIcmCompressEnd, nullptr, nullptr), kIcerrOk);
    EXPECT_FALSE(in->sessionActive);
    // Ending twice is allowed: with no session open the message still answers ok.
    EXPECT_EQ(Send(in.get(), kIcmCompressEnd, nullptr, nullptr), kIcerrOk);
}

// The input is declared top-down first, so the core's decoded bytes can be compared with the
// source in the same order. The RGB cases are then compressed again from a mirrored buffer with a
// positive height, and must yield an identical coded frame.
TEST(VfwCompress, FramesDecodeThroughTheCoreAndBottomUpRowsAreFlipped) {
    struct Case {
        const char* variant;
        uint32_t fourcc;
        int32_t bits;
        int32_t format;
    } cases[] = {
        {"Z8RG", kBiRgb, 24, 3},
        {"Z8RA", kBiRgb, 32, 2},
        {"Z8RG", kBiRgb, 32, 1},
        {"Z8Y2", MakeFourCC('Y', 'U', 'Y', '2'), 16, 4},
        {"Z8Y2", MakeFourCC('U', 'Y', 'V', 'Y'), 16, 5},
        {"Z8G0", FourCCBytes(0x59, 0x38, 0x20, 0x20), 8, 9},
        {"Z8Y0", MakeFourCC('Y', 'V', '1', '2'), 12, 6},
    };
    const int32_t w = 64, h = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        Instance in = Open(c.variant);
        Frame f(c.format, w, h, uint32_t(c.format));
        BitmapInfoHeader bi = Bitmap(c.fourcc, c.bits, w, -h, f.size);
        CodedFormat out;
        ASSERT_EQ(Send(in.get(), kIcmCompressGetFormat, &bi, out.h()), kIcerrOk);
        std::vector<uint8_t> coded(out.h()->biSizeImage);
        uint32_t ckid = 0, flags = 0;
        IcCompress ic = CompressRecord(&bi, f.bytes.data(), out.h(), coded.data(), &ckid, &flags);
        ASSERT_EQ(Send(in.get(), kIcmCompress, &ic, nullptr), kIcerrOk);
        EXPECT_EQ(ckid, kCkidDcdc);
        EXPECT_EQ(flags, kAviifKeyframe);
        // After the message biSizeImage is the real length of the frame, and that is what the
        // decoder must be given.
        const uint32_t size = out.h()->biSizeImage;
        ASSERT_GT(size, 32u);
        // This is a copy because the second compression writes into the same buffer.
        const std::vector<uint8_t> topDown(coded.begin(), coded.begin() + size);
        const auto decoded = DecodeWithCore(out.stream(), coded.data(), size, c.format, w, h);
        // The comparison loop runs over the decoded size, so the source buffer has to be at least
        // that long.
        ASSERT_GE(f.bytes.size(), decoded.size());
        size_t differ = 0;
        for (size_t i = 0; i < decoded.size(); ++i)
            differ += decoded[i] != f.bytes[i] && !(c.format == 1 && i % 4 == 3); // X bytes are not coded
        EXPECT_EQ(differ, 0u);
        if (c.fourcc != kBiRgb)
            continue;
        // the same picture in bottom-up rows gives the same frame
        const size_t row = f.size / size_t(h);
        std::vector<uint8_t> flipped(f.bytes.size());
        // Row 0 of the mirrored buffer takes row 47 of the source, and row 47 takes row 0.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(&flipped[size_t(y) * row], &f.bytes[size_t(h - 1 - y) * row], row);
        bi.biHeight = h;
        ic.lpInput = flipped.data();
        // The implicit session was begun for top-down rows. A changed row order needs a new begin,
        // which is accepted while the old session is still open.
        ASSERT_EQ(Send(in.get(), kIcmCompressBegin, &bi, out.h()), kIcerrOk);
        EXPECT_TRUE(in->status.bottomUp);
        ASSERT_EQ(Send(in.get(), kIcmCompress, &ic, nullptr), kIcerrOk);
        EXPECT_EQ(std::vector<uint8_t>(coded.begin(), coded.begin() + out.h()->biSizeImage), topDown);
    }
}

// The application's output header may carry a block height far above the
// frame's: the frame is one band, and its buffers are sized by the frame's rows.
TEST(VfwCompress, BlockHeightAboveTheFrameIsOneBand) {
    const int32_t w = 64, h = 48;
    Instance in = Open("Z8RG");
    Frame f(3, w, h, 7);
    BitmapInfoHeader bi = Bitmap(kBiRgb, 24, w, -h, f.size);
    CodedFormat out;
    ASSERT_EQ(Send(in.get(), kIcmCompressGetFormat, &bi, out.h()), kIcerrOk);
    // This is 1073741824 rows against a picture of 48. Bytes 28 to 31 of the stream header hold
    // the block height, and the edit must come before begin, which takes the format from this
    // header.
    const uint32_t huge = 1u << 30;
    std::memcpy(out.stream() + 28, &huge, 4);
    ASSERT_EQ(Send(in.get(), kIcmCompressBegin, &bi, out.h()), kIcerrOk);
    // The bound still comes from the format message sent before the edit, so the frame must fit a
    // buffer that knows nothing of the huge block height.
    std::vector<uint8_t> coded(out.h()->biSizeImage);
    uint32_t ckid = 0, flags = 0;
    IcCompress ic = CompressRecord(&bi, f.bytes.data(), out.h(), coded.data(), &ckid, &flags);
    ASSERT_EQ(Send(in.get(), kIcmCompress, &ic, nullptr), kIcerrOk);
    // The core is given the same edited header, so encoder and decoder both have to settle on a
    // single band.
    const auto decoded = DecodeWithCore(out.stream(), coded.data(), out.h()->biSizeImage, 3, w, h);
    ASSERT_GE(f.bytes.size(), decoded.size());
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), f.bytes.begin()));
    EXPECT_EQ(Send(in.get(), kIcmCompressEnd, nullptr, nullptr), kIcerrOk);
}

// The extra term depends on fields of the stream header. The first two rows differ only in the
// colour byte: 2 gives 12 * 640 + 4 = 7684 and 0 gives 12 * 608 + 4 = 7300. The last two differ
// only in bit 0 of the flags, which is worth 12 + 2 = 14 bytes: 7312 against 7298.
TEST(VfwCompress, MaxCompressedSizeExtraTerm) {
    Instance in = Open("Z8Y2");
    uint8_t header[32] = {};
    ASSERT_TRUE(in->engine.WriteStreamHeader(header, 4, 64, 32, 104));
    // The engine's bound is taken once, as the patched fields don't enter into it. What
    // MaxCompressedSize adds is then the difference.
    const uint32_t b = uint32_t(in->engine.GetMaxFrameSize(4, 64, 32, 104));
    struct Case {
        uint8_t colour;
        uint32_t flags;
        uint8_t version;
        uint32_t extra;
    } cases[] = {
        {2, 0x00220000, 7, 12 * (32 * (18 + 2)) + 4},
        {0, 0x00220000, 7, 12 * (32 * (18 + 1)) + 4},
        {9, 0x00F2001F, 7, 12 * (32 * (18 + 6) + 31) + 12},
        {1, 0x00000001, 6, 12 * (32 * (18 + 1) + 1) + 4},
        {1, 0x00000000, 6, 12 * (32 * (18 + 1)) + 2},
    };
    for (const Case& c : cases) {
        // The cases overwrite the colour in byte 11, the version in byte 8 and the flags from byte
        // 12. The size and the format id stay as the engine wrote them.
        header[11] = c.colour;
        header[8] = c.version;
        zl::Write32(header + 12, c.flags);
        EXPECT_EQ(in->MaxCompressedSize(4, header), b + c.extra) << int(c.colour);
    }
    // With the format id cleared there is nothing to compute a bound for, and the answer is 0 and
    // not the bare extra term.
    header[9] = 0;
    EXPECT_EQ(in->MaxCompressedSize(4, header), 0u);
}

} // namespace
} // namespace vfw
