// Decompression through the Video Compression Manager: the output offered
// first, round trips of natural photographs, null and corrupt frames.
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DriverHarness.h"

namespace {

using namespace zltest;

constexpr DWORD kY8 = 0x20203859;  // "Y8  "
constexpr DWORD kBRA = 0x40415242; // "BRA@"

// every variant from its native input to the output it offers first
struct RoundTrip {
    const char* variant;
    DWORD fourcc;
    int bits;
    // The core's number for the layout that fourcc and bits describe. Frames are built from this
    // number and bitmap headers from the fourcc, so the two must agree.
    int32_t hostFormat;
    DWORD offered;
    int offeredBits;
    int32_t outputFormat;
};

// Z8Y2, Z0Y0 and the four Z2 and Z4 rows are offered another layout than their input; the other
// rows get their input layout back. Z8Y2 goes in as YUY2, format 4, and comes out as HDYC, format
// 5.
constexpr RoundTrip kRoundTrips[] = {
    {"Z8RG", BI_RGB, 24, 3, BI_RGB, 24, 3},
    {"Z8RA", BI_RGB, 32, 2, BI_RGB, 32, 2},
    {"Z8YA", mmioFOURCC('A', 'Y', 'U', 'V'), 32, 8, mmioFOURCC('A', 'Y', 'U', 'V'), 32, 8},
    {"Z8Y4", mmioFOURCC('Y', 'V', '2', '4'), 24, 7, mmioFOURCC('Y', 'V', '2', '4'), 24, 7},
    {"Z8Y2", mmioFOURCC('Y', 'U', 'Y', '2'), 16, 4, mmioFOURCC('H', 'D', 'Y', 'C'), 16, 5},
    {"Z8Y0", mmioFOURCC('Y', 'V', '1', '2'), 12, 6, mmioFOURCC('Y', 'V', '1', '2'), 12, 6},
    {"Z8G0", kY8, 8, 9, kY8, 8, 9},
    {"Z0RG", mmioFOURCC('B', 'G', 'R', '0'), 48, 33, mmioFOURCC('B', 'G', 'R', '0'), 48, 33},
    {"Z0RA", kBRA, 64, 31, kBRA, 64, 31},
    {"Z0Y4", mmioFOURCC('v', '4', '1', '0'), 30, 47, mmioFOURCC('v', '4', '1', '0'), 30, 47},
    {"Z0Y2", mmioFOURCC('v', '2', '1', '0'), 20, 11, mmioFOURCC('v', '2', '1', '0'), 20, 11},
    {"Z0Y0", mmioFOURCC('I', '0', 'A', 'L'), 15, 58, mmioFOURCC('v', '2', '1', '0'), 20, 11},
    {"Z2RG", 0x0C003347, 36, 37, mmioFOURCC('B', 'G', 'R', '0'), 48, 33},
    {"Z2RA", 0x0C003447, 48, 41, kBRA, 64, 31},
    {"Z4RG", 0x0E003347, 42, 38, mmioFOURCC('B', 'G', 'R', '0'), 48, 33},
    {"Z4RA", 0x0E003447, 56, 42, kBRA, 64, 31},
};

// compresses with the variant, then decodes with the generic decoder
TEST(VfwDecompressFrames, EveryVariantRoundTripsThroughTheDriver) {
    // The driver's picture is compared with what the core makes of the same coded bytes, so the
    // check also works where the output layout is not the input layout.
    const int32_t w = 640, h = 360;
    const Photo photo = LoadPhoto(w, h, 2);
    ASSERT_TRUE(photo.width);
    for (const RoundTrip& c : kRoundTrips) {
        SCOPED_TRACE(c.variant);
        RawFrame raw;
        ASSERT_TRUE(MakeFrame(raw, c.hostFormat, photo, w, h));
        HIC enc = OpenCodec(c.variant, false, ICMODE_COMPRESS);
        ASSERT_TRUE(enc);
        BITMAPINFOHEADER in = Bitmap(c.fourcc, c.bits, w, -h, raw.Size());
        Format coded;
        ASSERT_EQ(ICCompressGetFormat(enc, &in, coded.h()), ICERR_OK);
        // At this point biSizeImage is the room to reserve; ICCompress replaces it with the real
        // size of the coded frame, which the decoding below relies on.
        std::vector<uint8_t> frame(coded.h()->biSizeImage);
        ASSERT_EQ(ICCompress(enc, 0, coded.h(), frame.data(), &in, raw.bytes.data(), nullptr, nullptr, 0, 0, 0,
                             nullptr, nullptr),
                  ICERR_OK);
        ICClose(enc);

        HIC dec = OpenCodec(c.variant, true, ICMODE_DECOMPRESS);
        ASSERT_TRUE(dec);
        coded.h()->biHeight = -h; // top-down rows, as the source
        BITMAPINFOHEADER out{};
        EXPECT_EQ(ICDecompressGetFormatSize(dec, coded.h()), 40);
        ASSERT_EQ(ICDecompressGetFormat(dec, coded.h(), &out), ICERR_OK);
        EXPECT_EQ(out.biCompression, c.offered);
        EXPECT_EQ(out.biBitCount, c.offeredBits);
        EXPECT_EQ(out.biHeight, -h);
        RawFrame expected, decoded;
        ASSERT_TRUE(LayoutFrame(expected, c.outputFormat, w, h));
        // The stream header is the 32 bytes behind the 40-byte bitmap header. Passing it straight
        // to the core gives a reference picture that never went through the driver's decoder.
        ASSERT_TRUE(DecodeWithCore(coded.stream(), 32, frame.data(), coded.h()->biSizeImage, expected));
        EXPECT_EQ(out.biSizeImage, expected.Size());
        ASSERT_TRUE(LayoutFrame(decoded, c.outputFormat, w, h));
        EXPECT_EQ(ICDecompressQuery(dec, coded.h(), &out), ICERR_OK);
        ASSERT_EQ(ICDecompressBegin(dec, coded.h(), &out), ICERR_OK);
        ASSERT_EQ(ICDecompress(dec, 0, coded.h(), frame.data(), &out, decoded.bytes.data()), ICERR_OK);
        EXPECT_TRUE(decoded.bytes == expected.bytes);
        // The source bytes can only come back when the layout is unchanged, and the check stops at
        // format 9. Z8RG, 3 in and 3 out, qualifies; Z8Y2, 4 in and 5 out, does not, nor does Z0RG
        // with 33.
        if (c.outputFormat == c.hostFormat && c.hostFormat <= 9) {
            EXPECT_TRUE(decoded.bytes == raw.bytes);
        }
        EXPECT_EQ(ICDecompressEnd(dec), ICERR_OK);
        ICClose(dec);
    }
}

// One ZPLN decoder serves streams of two encoders, so its offers have to come from the stream and
// not from the fourcc it was opened with.
TEST(VfwDecompressFrames, OfferedOutputsFollowTheStream) {
    HIC enc = OpenCodec("Z8Y2", false, ICMODE_COMPRESS);
    HIC dec = OpenCodec("ZPLN", false, ICMODE_DECOMPRESS);
    ASSERT_TRUE(enc && dec);
    BITMAPINFOHEADER in = Bitmap(mmioFOURCC('Y', 'U', 'Y', '2'), 16, 64, 32, 0);
    for (int32_t matrix : {2, 1}) {
        // Index 7 carries the matrix. The encoder answers with the number of bytes it took: 11
        // values of 4 bytes are 44.
        int32_t state[11] = {202, 1, 1, 4, 2, -1, 0, matrix, 0, 1, 0};
        ASSERT_EQ(ICSendMessage(enc, ICM_SETSTATE, reinterpret_cast<DWORD_PTR>(state), sizeof state), 44);
        Format coded;
        ASSERT_EQ(ICCompressGetFormat(enc, &in, coded.h()), ICERR_OK);
        BITMAPINFOHEADER out{};
        ASSERT_EQ(ICDecompressGetFormat(dec, coded.h(), &out), ICERR_OK);
        // Matrix 2 is also in the harness's default state and leads to HDYC, as in the Z8Y2 row of
        // the table; matrix 1 leads to YUY2.
        EXPECT_EQ(out.biCompression, matrix == 1 ? mmioFOURCC('Y', 'U', 'Y', '2') : mmioFOURCC('H', 'D', 'Y', 'C'));
    }
    // greyscale rows are rounded up to 4 bytes
    HIC grey = OpenCodec("Z8G0", false, ICMODE_COMPRESS);
    BITMAPINFOHEADER y8 = Bitmap(kY8, 8, 62, 32, 0);
    Format coded;
    ASSERT_EQ(ICCompressGetFormat(grey, &y8, coded.h()), ICERR_OK);
    BITMAPINFOHEADER out{};
    ASSERT_EQ(ICDecompressGetFormat(dec, coded.h(), &out), ICERR_OK);
    EXPECT_EQ(out.biCompression, kY8);
    EXPECT_EQ(out.biSizeImage, 64u * 32u);
    EXPECT_EQ(ICSendMessage(dec, ICM_DECOMPRESS_GET_PALETTE, 0, 0), ICERR_BADFORMAT);
    // the manager finds a decompressor for the stream by asking each driver
    HIC found = ICLocate(ICTYPE_VIDEO, 0, coded.h(), &out, ICMODE_DECOMPRESS);
    ASSERT_TRUE(found);
    ICINFO info{};
    ICGetInfo(found, &info, sizeof info);
    // No handler was named, so whichever variant answers will do. The mask keeps the low byte,
    // which is the first character of the fourcc.
    EXPECT_EQ(info.fccHandler & 0xFF, DWORD('Z')); // one of the driver's variants
    ICClose(found);
    found = ICLocate(ICTYPE_VIDEO, mmioFOURCC('z', '8', 'g', '0'), coded.h(), &out, ICMODE_DECOMPRESS);
    ASSERT_TRUE(found);
    ICGetInfo(found, &info, sizeof info);
    EXPECT_EQ(info.fccHandler, Fcc("Z8G0"));
    ICClose(found);
    ICClose(grey);
    ICClose(enc);
    ICClose(dec);
}

// Creates the key when it is missing. The function has to return void, because ASSERT_EQ leaves it
// with a plain return.
void SetGlobal(const char* name, DWORD v) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zephlane", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    RegCloseKey(k);
}

// the global settings are read when a decoder opens
TEST(VfwDecompressFrames, SuggestRgbWithTheDefaultAndAChangedMask) {
    HIC enc = OpenCodec("Z8Y0", false, ICMODE_COMPRESS);
    BITMAPINFOHEADER in = Bitmap(mmioFOURCC('Y', 'V', '1', '2'), 12, 64, 32, 0);
    Format coded;
    ASSERT_EQ(ICCompressGetFormat(enc, &in, coded.h()), ICERR_OK);
    ICClose(enc);
    struct Case {
        // Masks 9 and 8 differ in bit 0 alone. With that bit set and suggest at 1 the first offer
        // is 24-bit RGB; with it clear the offer stays YV12 although suggest is still 1.
        DWORD suggest;
        DWORD mask420;
        DWORD fourcc;
        int bits;
    } cases[] = {
        {0, 9, mmioFOURCC('Y', 'V', '1', '2'), 12},
        {1, 9, BI_RGB, 24},
        {1, 8, mmioFOURCC('Y', 'V', '1', '2'), 12}, // no RGB for 4:2:0 streams
    };
    for (const Case& c : cases) {
        // Both values must be in place before OpenCodec, and each case needs a decoder of its own
        // to see them.
        SetGlobal("SuggestRGB", c.suggest);
        SetGlobal("DecompSettings_YUV420", c.mask420);
        HIC dec = OpenCodec("Z8Y0", false, ICMODE_DECOMPRESS);
        ASSERT_TRUE(dec);
        BITMAPINFOHEADER out{};
        ASSERT_EQ(ICDecompressGetFormat(dec, coded.h(), &out), ICERR_OK);
        EXPECT_EQ(out.biCompression, c.fourcc) << c.suggest << " " << c.mask420;
        EXPECT_EQ(out.biBitCount, c.bits);
        ICClose(dec);
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zephlane");
}

TEST(VfwDecompressFrames, NullCorruptAndHostileFrames) {
    const int32_t w = 320, h = 240;
    // A row of 320 * 3 = 960 bytes is a multiple of 4, so it needs no padding and the vector
    // matches the bitmap exactly.
    std::vector<uint8_t> pixels(size_t(w) * 3 * h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 / 5);
    HIC enc = OpenCodec("Z8RG", false, ICMODE_COMPRESS);
    BITMAPINFOHEADER in = Bitmap(BI_RGB, 24, w, h, DWORD(pixels.size()));
    Format coded;
    ASSERT_EQ(ICCompressGetFormat(enc, &in, coded.h()), ICERR_OK);
    std::vector<uint8_t> frame(coded.h()->biSizeImage);
    ASSERT_EQ(ICCompress(enc, 0, coded.h(), frame.data(), &in, pixels.data(), nullptr, nullptr, 0, 0, 0, nullptr,
                         nullptr),
              ICERR_OK);
    frame.resize(coded.h()->biSizeImage);
    ICClose(enc);

    HIC dec = OpenCodec("Z8RG", false, ICMODE_DECOMPRESS);
    BITMAPINFOHEADER out{};
    ASSERT_EQ(ICDecompressGetFormat(dec, coded.h(), &out), ICERR_OK);
    std::vector<uint8_t> picture(out.biSizeImage);
    ASSERT_EQ(ICDecompressBegin(dec, coded.h(), &out), ICERR_OK);
    ASSERT_EQ(ICDecompress(dec, 0, coded.h(), frame.data(), &out, picture.data()), ICERR_OK);
    EXPECT_TRUE(picture == pixels);
    // Zeros instead of a coded frame: the next two calls must succeed without decoding them and
    // leave the last picture in place. One marks the null frame by flag, the other by a size of 0.
    std::vector<uint8_t> other(frame.size(), 0);
    EXPECT_EQ(ICDecompress(dec, ICDECOMPRESS_NULLFRAME, coded.h(), other.data(), &out, picture.data()), ICERR_OK);
    BITMAPINFOHEADER empty = *coded.h();
    empty.biSizeImage = 0;
    EXPECT_EQ(ICDecompress(dec, 0, &empty, other.data(), &out, picture.data()), ICERR_OK);
    EXPECT_TRUE(picture == pixels);
    std::vector<uint8_t> corrupt = frame;
    // The first 48 bytes stay intact; after them every fifth byte is inverted.
    for (size_t i = 48; i < corrupt.size(); i += 5)
        corrupt[i] = uint8_t(~corrupt[i]);
    EXPECT_EQ(ICDecompress(dec, 0, coded.h(), corrupt.data(), &out, picture.data()), ICERR_BADSIZE);
    // Clears whatever the failed decode left, so the comparison shows that the good frame was
    // written in full. The session continues after the error without a new ICDecompressBegin.
    std::fill(picture.begin(), picture.end(), 0);
    EXPECT_EQ(ICDecompress(dec, 0, coded.h(), frame.data(), &out, picture.data()), ICERR_OK);
    EXPECT_TRUE(picture == pixels);
    EXPECT_EQ(ICDecompressEnd(dec), ICERR_OK);

    // a bitmap of another size than its stream header
    Format hostile;
    // 72 bytes are the 40-byte bitmap header and the 32-byte stream header. Only the bitmap's
    // width and height change below; the stream header keeps describing 320x240.
    std::memcpy(hostile.bytes, coded.bytes, 72);
    hostile.h()->biWidth = 32;
    hostile.h()->biHeight = 24;
    // The output has the same altered size as the input, so comparing those two alone would not
    // reveal the mismatch.
    BITMAPINFOHEADER small = out;
    small.biWidth = 32;
    small.biHeight = 24;
    EXPECT_EQ(ICDecompressQuery(dec, hostile.h(), nullptr), ICERR_BADFORMAT);
    EXPECT_EQ(ICDecompressGetFormat(dec, hostile.h(), &small), ICERR_BADFORMAT);
    EXPECT_EQ(ICDecompressBegin(dec, hostile.h(), &small), ICERR_BADFORMAT);
    EXPECT_EQ(ICDecompress(dec, 0, hostile.h(), frame.data(), &small, picture.data()), ICERR_BADFORMAT);
    ICClose(dec);
}

} // namespace
