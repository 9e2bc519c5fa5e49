// Compression through the Video Compression Manager: output formats, sizes,
// sessions, and frames of natural photographs decoded by the core.
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "DriverHarness.h"

namespace {

using namespace zltest;

constexpr DWORD kY8 = 0x20203859;  // "Y8  "
constexpr DWORD kBRA = 0x40415242; // "BRA@"
// In memory these read 'G', '3' or '4', a zero byte and the bits per sample. That agrees with the
// table below: 3 * 12 = 36 and 4 * 14 = 56 bits per pixel.
constexpr DWORD kG3_12 = 0x0C003347, kG4_12 = 0x0C003447, kG3_14 = 0x0E003347, kG4_14 = 0x0E003447;

// Puts the value together byte by byte, lowest first, so p needs no alignment.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct FormatCase {
    const char* variant;
    DWORD fourcc;
    int bits;
    // A negative height marks a top-down bitmap; the output header is expected to carry the
    // positive value in both cases.
    int32_t width, height;
    // The core's number for the input layout. Together with coded it asks the core for the largest
    // frame that the driver has to allow for.
    int32_t hostFormat;
    int32_t coded;
    // The expected biBitCount of the output, which can differ from the input's: YUY2 comes in with
    // 16 bits and goes out with 24.
    int outBits;
    int codeLimit;
    bool yuv;
};

constexpr FormatCase kFormats[] = {
    {"Z8RG", BI_RGB, 24, 640, -360, 3, 101, 24, 12, false},
    {"Z8RG", BI_RGB, 24, 634, 360, 3, 101, 24, 12, false}, // DWORD-padded rows
    {"Z8RA", BI_RGB, 32, 638, 360, 2, 102, 32, 12, false},
    {"Z8YA", mmioFOURCC('A', 'Y', 'U', 'V'), 32, 640, 360, 8, 106, 32, 12, true},
    {"Z8Y4", mmioFOURCC('Y', 'V', '2', '4'), 24, 642, -360, 7, 103, 24, 12, true},
    {"Z8Y2", mmioFOURCC('Y', 'U', 'Y', '2'), 16, 640, 360, 4, 104, 24, 12, true},
    {"Z8Y2", mmioFOURCC('U', 'Y', 'V', 'Y'), 16, 642, -360, 5, 104, 24, 12, true},
    {"Z8Y0", mmioFOURCC('Y', 'V', '1', '2'), 12, 640, 360, 6, 105, 24, 12, true},
    {"Z8G0", kY8, 8, 634, 360, 9, 107, 24, 12, true},
    {"Z0RG", mmioFOURCC('B', 'G', 'R', '0'), 48, 640, 360, 33, 109, 30, 14, false},
    {"Z0RA", kBRA, 64, 640, -360, 31, 110, 40, 14, false},
    {"Z0Y4", mmioFOURCC('v', '4', '1', '0'), 30, 640, 360, 47, 118, 30, 14, true},
    {"Z0Y2", mmioFOURCC('v', '2', '1', '0'), 20, 1280, 720, 11, 108, 20, 14, true},
    {"Z0Y0", mmioFOURCC('I', '0', 'A', 'L'), 15, 640, 360, 58, 123, 15, 14, true},
    {"Z2RG", kG3_12, 36, 640, 360, 37, 111, 36, 16, false},
    {"Z2RA", kG4_12, 48, 640, 360, 41, 112, 48, 16, false},
    {"Z4RG", kG3_14, 42, 640, 360, 38, 113, 42, 18, false},
    {"Z4RA", kG4_14, 56, 640, 360, 42, 114, 56, 18, false},
};

TEST(VfwCompressFormats, OutputHeaderAndSizesOfEveryVariant) {
    int32_t handle = 0;
    // The core is opened next to the driver because the expected image size is computed from the
    // core's own answer.
    ASSERT_EQ(zephlane_library_init(), 0);
    ASSERT_EQ(zephlane_open(&handle), 0);
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(testing::Message() << c.variant << " " << c.width << "x" << c.height);
        HIC hic = OpenCodec(c.variant, false, ICMODE_COMPRESS);
        ASSERT_TRUE(hic);
        BITMAPINFOHEADER in = Bitmap(c.fourcc, c.bits, c.width, c.height, 0);
        // A value other than zero, so that the header comparison below also shows that this field
        // is carried over from the input.
        in.biXPelsPerMeter = 3780;
        in.biClrUsed = 0;
        // Without an output format the question is only whether the input can be compressed at
        // all.
        EXPECT_EQ(ICCompressQuery(hic, &in, nullptr), ICERR_OK);
        EXPECT_EQ(ICCompressGetFormatSize(hic, &in), 72);
        Format out;
        // The marker bytes make it visible how far the driver writes; the byte just behind the 72
        // must still be 0xCC.
        std::memset(out.bytes, 0xCC, sizeof out.bytes);
        ASSERT_EQ(ICCompressGetFormat(hic, &in, out.h()), ICERR_OK);

        const int32_t h = c.height < 0 ? -c.height : c.height;
        ZephlaneFrameType t{c.width, h, c.hostFormat}, z{c.width, h, c.coded};
        int32_t maxSize = 0;
        ASSERT_EQ(zephlane_compress_query(handle, &t, &z, nullptr, &maxSize), 0);
        // k grows by 6 with each coded number: 101 gives 0 and 109 gives 48. The amount added to
        // the core's maximum is then 12 * 32 * 2 + 4 = 772 and 12 * 32 * 50 + 4 = 19204 bytes.
        const uint32_t k = 6 * uint32_t(c.coded - 101);
        // Starting from the input header means that the fields not set below are expected to pass
        // through unchanged.
        BITMAPINFOHEADER expected = in;
        expected.biSize = 72;
        expected.biHeight = h;
        expected.biPlanes = 1;
        expected.biBitCount = WORD(c.outBits);
        expected.biCompression = Fcc(c.variant);
        expected.biSizeImage = uint32_t(maxSize) + 12 * 32 * (k + 2) + 4;
        // Only the 40 bytes of the standard header are compared here; the stream header behind it
        // is checked piece by piece below.
        EXPECT_EQ(std::memcmp(out.h(), &expected, 40), 0);
        EXPECT_EQ(out.h()->biSizeImage, expected.biSizeImage);
        EXPECT_EQ(out.h()->biBitCount, expected.biBitCount);
        const uint8_t* s = out.stream();
        const uint8_t stream[32] = {'Z', 'P', 'L', 'N', 32, 0, 0, 0, 7, uint8_t(c.coded), uint8_t(c.codeLimit), 2,
                                    0, 0, 0x22, 0};
        EXPECT_EQ(std::memcmp(s, stream, 16), 0);
        EXPECT_EQ(Read32(s + 16), uint32_t(c.width));
        EXPECT_EQ(Read32(s + 20), uint32_t(h));
        EXPECT_EQ(Read32(s + 24), uint32_t(c.width));
        EXPECT_EQ(Read32(s + 28), 28u);
        EXPECT_EQ(out.bytes[72], 0xCC); // nothing written behind the header

        EXPECT_EQ(ICCompressGetSize(hic, &in, out.h()), LRESULT(expected.biSizeImage));
        EXPECT_EQ(ICCompressQuery(hic, &in, out.h()), ICERR_OK);
        BITMAPINFOHEADER narrow = in;
        // An input two pixels narrower no longer fits the output format made for the full width,
        // so the pair has to be refused even though each half is valid.
        narrow.biWidth -= 2;
        EXPECT_EQ(ICCompressQuery(hic, &narrow, out.h()), ICERR_BADFORMAT);
        ICClose(hic);
    }
    zephlane_close(handle);
    zephlane_library_close();
}

// One natural frame compressed by the driver: the input, its variant and
// whether the route keeps every sample.
struct FrameCase {
    const char* name;
    const char* variant;
    DWORD fourcc;
    int bits;
    int32_t hostFormat;
    bool lossless;
};

// The lossless flag is false where the coded format holds less than the input: BGRX has a fourth
// byte that the 24-bit variant drops, BGR48 goes to 30 bits, and 4:2:0 keeps fewer colour samples.
constexpr FrameCase kFrames[] = {
    {"BGR", "Z8RG", BI_RGB, 24, 3, true},
    {"BGRX", "Z8RG", BI_RGB, 32, 1, false},
    {"BGRA", "Z8RA", BI_RGB, 32, 2, true},
    {"YUY2", "Z8Y2", mmioFOURCC('Y', 'U', 'Y', '2'), 16, 4, true},
    {"UYVY", "Z8Y2", mmioFOURCC('U', 'Y', 'V', 'Y'), 16, 5, true},
    {"Y8", "Z8G0", kY8, 8, 9, true},
    {"BGR48", "Z0RG", mmioFOURCC('B', 'G', 'R', '0'), 48, 33, false},
    {"YUV422P10", "Z0Y2", mmioFOURCC('I', '2', 'A', 'L'), 20, 35, true},
    {"BGR to 4:2:0", "Z8Y0", BI_RGB, 24, 3, false},
};

// the driver's frame of a photograph, with the output format it wrote
struct Coded {
    Format format;
    std::vector<uint8_t> frame;
};

// Runs one frame through a codec instance of its own: format, begin, compress, end. raw is in
// top-down order; with bottomUp the same picture is handed over with its rows reversed and a
// positive height. False means that some step failed.
bool CompressWithDriver(const FrameCase& c, const RawFrame& raw, bool bottomUp, Coded& out) {
    HIC hic = OpenCodec(c.variant, false, ICMODE_COMPRESS);
    if (!hic)
        return false;
    BITMAPINFOHEADER in = Bitmap(c.fourcc, c.bits, raw.width, bottomUp ? raw.height : -raw.height, raw.Size());
    bool ok = ICCompressGetFormat(hic, &in, out.format.h()) == ICERR_OK;
    std::vector<uint8_t> pixels = raw.bytes;
    if (ok && bottomUp) {
        const size_t row = raw.Size() / size_t(raw.height);
        for (int32_t y = 0; y < raw.height; ++y)
            std::memcpy(&pixels[size_t(y) * row], &raw.bytes[size_t(raw.height - 1 - y) * row], row);
    }
    if (ok) {
        // Before compression biSizeImage is the upper limit that the driver announced, so the
        // buffer is made that large.
        out.frame.assign(out.format.h()->biSizeImage, 0);
        ok = ICCompressBegin(hic, &in, out.format.h()) == ICERR_OK;
    }
    DWORD ckid = 0, flags = 0;
    if (ok)
        ok = ICCompress(hic, 0, out.format.h(), out.frame.data(), &in, pixels.data(), &ckid, &flags, 0, 0, 0,
                        nullptr, nullptr) == ICERR_OK;
    if (ok) {
        EXPECT_EQ(flags, DWORD(AVIIF_KEYFRAME));
        EXPECT_EQ(ckid, 0x63646364u);
        // Compression replaces biSizeImage with the frame's actual length. Cutting the buffer to
        // it keeps unused zeros out of the later comparisons.
        out.frame.resize(out.format.h()->biSizeImage);
    }
    // Reached after a failed step as well, so that no codec is left open.
    ICCompressEnd(hic);
    ICClose(hic);
    return ok;
}

// Holds the frames that NaturalPhotographsDecodeThroughTheCore produced for the comparison with
// the other build. The key is the case's name and the photo's digit, such as "BGR0", so names in
// kFrames must stay distinct.
std::map<std::string, std::vector<uint8_t>>& FramesOfThisBuild() {
    static std::map<std::string, std::vector<uint8_t>> frames;
    return frames;
}

TEST(VfwCompressFrames, NaturalPhotographsDecodeThroughTheCore) {
    for (int n = 0; n < 2; ++n) {
        const Photo photo = LoadPhoto(640, 360, n);
        ASSERT_TRUE(photo.width);
        for (const FrameCase& c : kFrames) {
            SCOPED_TRACE(testing::Message() << c.name << " photo " << n);
            RawFrame raw, viaCore, viaDriver;
            ASSERT_TRUE(MakeFrame(raw, c.hostFormat, photo, 640, 360));
            Coded coded;
            ASSERT_TRUE(CompressWithDriver(c, raw, false, coded));
            FramesOfThisBuild()[std::string(c.name) + char('0' + n)] = coded.frame;
            ASSERT_TRUE(LayoutFrame(viaDriver, c.hostFormat, 640, 360));
            // The decoder gets the 32-byte stream header out of the output format, so this also
            // proves that the header describes the frame properly.
            ASSERT_TRUE(DecodeWithCore(coded.format.stream(), 32, coded.frame.data(), uint32_t(coded.frame.size()),
                                       viaDriver));
            // Byte 9 of the stream header is the coded format. Sending the picture through the
            // core in that same format gives a reference even for the routes that lose samples.
            ASSERT_TRUE(RoundTripWithCore(raw, coded.format.stream()[9], viaCore));
            EXPECT_TRUE(viaDriver.bytes == viaCore.bytes);
            if (c.lossless) {
                EXPECT_TRUE(viaDriver.bytes == raw.bytes);
            }
            // Only the BI_RGB inputs are tried both ways up. The coded frame has one row order, so
            // both ways must give identical bytes.
            if (c.fourcc == BI_RGB) {
                Coded flipped;
                ASSERT_TRUE(CompressWithDriver(c, raw, true, flipped));
                EXPECT_TRUE(flipped.frame == coded.frame);
            }
        }
    }
}

// rows of an odd-width greyscale frame as a DIB holds them, 4-byte aligned
TEST(VfwCompressFrames, PaddedRowsOfAnOddWidth) {
    // 634 bytes rounded up to a multiple of 4 are 636, which leaves two bytes of padding in each
    // row.
    const int32_t w = 634, h = 360, padded = 636;
    const Photo photo = LoadPhoto(640, 360, 1);
    ASSERT_TRUE(photo.width);
    RawFrame packed;
    ASSERT_TRUE(MakeFrame(packed, ZEPHLANE_FORMAT_Y8, photo, w, h));
    // The copy below takes w bytes per row from the packed frame, which is right only if its rows
    // follow each other without gaps.
    ASSERT_EQ(packed.planes.plane[0].stride, w);
    // The same memory is passed with either sign and must decode to the same rows: for this format
    // the sign of the height does not turn the picture over.
    for (int32_t rows : {h, -h}) {
        SCOPED_TRACE(rows);
        // The padding gets a value of its own, so a driver that took the rows as 634 bytes apart
        // would mix 0xEE into the picture and fail the comparison.
        std::vector<uint8_t> dib(size_t(padded) * h, 0xEE);
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(&dib[size_t(y) * padded], &packed.bytes[size_t(y) * w], size_t(w));
        HIC hic = OpenCodec("Z8G0", false, ICMODE_COMPRESS);
        ASSERT_TRUE(hic);
        BITMAPINFOHEADER in = Bitmap(0x20203859, 8, w, rows, DWORD(dib.size()));
        Format out;
        ASSERT_EQ(ICCompressGetFormat(hic, &in, out.h()), ICERR_OK);
        std::vector<uint8_t> frame(out.h()->biSizeImage);
        // Compresses without a begin before it and with null for the chunk id and the flags, both
        // of which the driver has to accept.
        ASSERT_EQ(ICCompress(hic, 0, out.h(), frame.data(), &in, dib.data(), nullptr, nullptr, 0, 0, 0, nullptr,
                             nullptr),
                  ICERR_OK);
        RawFrame decoded;
        ASSERT_TRUE(LayoutFrame(decoded, ZEPHLANE_FORMAT_Y8, w, h));
        ASSERT_TRUE(DecodeWithCore(out.stream(), 32, frame.data(), out.h()->biSizeImage, decoded));
        EXPECT_TRUE(decoded.bytes == packed.bytes);
        ICClose(hic);
    }
}

TEST(VfwCompressFrames, TheOtherSimdBuildWritesTheSameFrames) {
    if (OtherDriverPath().empty())
        GTEST_SKIP() << "no other build given";
    // Needs the frames of NaturalPhotographsDecodeThroughTheCore from the same run. Filtering that
    // test out makes this one fail here instead of comparing with empty frames.
    ASSERT_FALSE(FramesOfThisBuild().empty());
    // Codecs opened from here on come from the other build, until the last line of the test
    // installs the usual driver again for whatever runs next.
    ASSERT_TRUE(InstallDriver(OtherDriverPath()));
    for (int n = 0; n < 2; ++n) {
        const Photo photo = LoadPhoto(640, 360, n);
        for (const FrameCase& c : kFrames) {
            SCOPED_TRACE(testing::Message() << c.name << " photo " << n);
            RawFrame raw;
            ASSERT_TRUE(MakeFrame(raw, c.hostFormat, photo, 640, 360));
            Coded coded;
            ASSERT_TRUE(CompressWithDriver(c, raw, false, coded));
            EXPECT_TRUE(coded.frame == FramesOfThisBuild()[std::string(c.name) + char('0' + n)]);
        }
    }
    ASSERT_TRUE(InstallDriver(DriverPath()));
}

TEST(VfwCompressFrames, ShortInputsHostileHeadersAndEmptySessions) {
    HIC hic = OpenCodec("Z8RG", false, ICMODE_COMPRESS);
    ASSERT_TRUE(hic);
    BITMAPINFOHEADER in = Bitmap(BI_RGB, 24, 320, 240, 320 * 3 * 240);
    Format out;
    ASSERT_EQ(ICCompressGetFormat(hic, &in, out.h()), ICERR_OK);
    // A session without any frame must end normally, and a second end with no session open is
    // accepted too.
    EXPECT_EQ(ICCompressBegin(hic, &in, out.h()), ICERR_OK);
    EXPECT_EQ(ICCompressEnd(hic), ICERR_OK);
    EXPECT_EQ(ICCompressEnd(hic), ICERR_OK);

    std::vector<uint8_t> pixels(320 * 3 * 240, 9), frame(out.h()->biSizeImage);
    // One byte short of 320 * 3 * 240 = 230400. The driver must refuse it, or it would read past
    // the end of the input that was declared.
    in.biSizeImage -= 1;
    DWORD flags = 0;
    EXPECT_EQ(ICCompress(hic, 0, out.h(), frame.data(), &in, pixels.data(), nullptr, &flags, 0, 0, 0, nullptr,
                         nullptr),
              ICERR_BADSIZE);
    in.biSizeImage = 0; // computed from the bitmap for BI_RGB
    EXPECT_EQ(ICCompress(hic, 0, out.h(), frame.data(), &in, pixels.data(), nullptr, &flags, 0, 0, 0, nullptr,
                         nullptr),
              ICERR_OK);
    EXPECT_EQ(flags, DWORD(AVIIF_KEYFRAME));
    EXPECT_EQ(ICCompressEnd(hic), ICERR_OK);

    // an output header written for another frame size
    BITMAPINFOHEADER big = Bitmap(BI_RGB, 24, 1920, 1080, 0);
    // The bitmap header is changed to 320 x 240 while the stream header behind it still describes
    // 1920 x 1080. Query, begin and compress each have to notice the contradiction, since an
    // application may call any of them first.
    Format hostile;
    ASSERT_EQ(ICCompressGetFormat(hic, &big, hostile.h()), ICERR_OK);
    hostile.h()->biWidth = 320;
    hostile.h()->biHeight = 240;
    EXPECT_EQ(ICCompressQuery(hic, &in, hostile.h()), ICERR_BADFORMAT);
    EXPECT_EQ(ICCompressBegin(hic, &in, hostile.h()), ICERR_BADFORMAT);
    EXPECT_EQ(ICCompress(hic, 0, hostile.h(), frame.data(), &in, pixels.data(), nullptr, &flags, 0, 0, 0, nullptr,
                         nullptr),
              ICERR_BADFORMAT);
    ICClose(hic);
}

} // namespace
