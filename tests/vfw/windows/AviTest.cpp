// An AVI file written and played as a video application does it, through
// the system's AVI layer with the driver as compressor and decompressor.
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DriverHarness.h"

namespace {

using namespace zltest;

constexpr int32_t kWidth = 640, kHeight = 360;
constexpr int kFrames = 5;

// a photograph as a bottom-up 24-bit DIB with DWORD rows
std::vector<uint8_t> Dib(const Photo& p) {
    // Rounds the row up to a multiple of 4 as a DIB requires: 640 pixels give 1920 bytes and need
    // no padding, while 634 would give 1902 and become 1904.
    const size_t stride = (size_t(p.width) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> d(stride * size_t(p.height));
    for (int32_t y = 0; y < p.height; ++y) {
        // The photo's top row goes to the end of the buffer: y = 0 lands in row 359 of 360.
        uint8_t* row = &d[size_t(p.height - 1 - y) * stride];
        for (int32_t x = 0; x < p.width; ++x) {
            const uint8_t* s = &p.rgb[(size_t(y) * p.width + x) * 3];
            // The photo holds red, green, blue; a 24-bit DIB holds blue, green, red.
            row[3 * x] = s[2], row[3 * x + 1] = s[1], row[3 * x + 2] = s[0];
        }
    }
    return d;
}

TEST(VfwAvi, WrittenAndReadThroughTheAviLayer) {
    if (OutputFolder().empty())
        GTEST_SKIP() << "no output folder given";
    const std::string path = OutputFolder() + "\\vfw-z8rg.avi";
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < kFrames; ++i) {
        const Photo p = LoadPhoto(kWidth, kHeight, i);
        ASSERT_TRUE(p.width);
        frames.push_back(Dib(p));
    }
    BITMAPINFOHEADER bih = Bitmap(BI_RGB, 24, kWidth, kHeight, DWORD(frames[0].size()));
    AVIFileInit();
    // Removes the result of an earlier run, so that what is read back was written by this one.
    DeleteFileA(path.c_str());
    {
        PAVIFILE file = nullptr;
        ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
        AVISTREAMINFOA info{};
        info.fccType = streamtypeVIDEO;
        // Rate divided by scale gives the speed: 25 / 1 = 25 frames per second.
        info.dwScale = 1;
        info.dwRate = 25;
        info.dwSuggestedBufferSize = bih.biSizeImage;
        SetRect(&info.rcFrame, 0, 0, kWidth, kHeight);
        PAVISTREAM raw = nullptr, compressed = nullptr;
        ASSERT_EQ(AVIFileCreateStreamA(file, &raw, &info), AVIERR_OK);
        AVICOMPRESSOPTIONS options{};
        options.fccType = streamtypeVIDEO;
        options.fccHandler = mmioFOURCC('Z', '8', 'R', 'G');
        options.dwKeyFrameEvery = 1;
        options.dwFlags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
        ASSERT_EQ(AVIMakeCompressedStream(&compressed, raw, &options, nullptr), AVIERR_OK);
        // The compressed stream is given the uncompressed format, since that is what the writes
        // below supply. It must be set before the first frame.
        ASSERT_EQ(AVIStreamSetFormat(compressed, 0, &bih, sizeof bih), AVIERR_OK);
        for (int i = 0; i < kFrames; ++i)
            ASSERT_EQ(AVIStreamWrite(compressed, i, 1, frames[size_t(i)].data(), LONG(frames[size_t(i)].size()),
                                     AVIIF_KEYFRAME, nullptr, nullptr),
                      AVIERR_OK);
        // Released from the inside out, the compressed stream before the raw one it writes to and
        // the file last. The file has to be closed before the second half opens it for reading.
        AVIStreamRelease(compressed);
        AVIStreamRelease(raw);
        AVIFileRelease(file);
    }
    {
        PAVIFILE file = nullptr;
        ASSERT_EQ(AVIFileOpenA(&file, path.c_str(), OF_READ, nullptr), AVIERR_OK);
        PAVISTREAM stream = nullptr;
        ASSERT_EQ(AVIFileGetStream(file, &stream, streamtypeVIDEO, 0), AVIERR_OK);
        EXPECT_EQ(AVIStreamLength(stream), kFrames);
        alignas(8) uint8_t format[256] = {};
        LONG formatSize = sizeof format;
        ASSERT_EQ(AVIStreamReadFormat(stream, 0, format, &formatSize), AVIERR_OK);
        const auto* stored = reinterpret_cast<const BITMAPINFOHEADER*>(format);
        // The stored format is the 40-byte bitmap header followed by the codec's 32-byte stream
        // header, which starts with "ZPLN".
        EXPECT_EQ(formatSize, 72);
        EXPECT_EQ(stored->biCompression, mmioFOURCC('Z', '8', 'R', 'G'));
        EXPECT_EQ(std::memcmp(format + 40, "ZPLN", 4), 0);
        BITMAPINFOHEADER wanted = bih;
        // Asking for the very format that was written makes the decoded rows directly comparable,
        // with the same order, depth and padding.
        PGETFRAME getFrame = AVIStreamGetFrameOpen(stream, &wanted);
        ASSERT_TRUE(getFrame);
        for (int i = 0; i < kFrames; ++i) {
            // The returned picture belongs to getFrame and is valid only until the next call or
            // the close, so it is compared at once and not freed.
            const auto* dib = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(getFrame, i));
            ASSERT_TRUE(dib) << i;
            EXPECT_EQ(dib->biWidth, kWidth);
            EXPECT_EQ(dib->biHeight, kHeight);
            // The pixels follow the header and the colour table, which has 4 bytes per entry.
            const uint8_t* bits = reinterpret_cast<const uint8_t*>(dib) + dib->biSize + dib->biClrUsed * 4;
            // The codec route is lossless for RGB24, so the comparison is exact and includes the
            // whole buffer.
            EXPECT_EQ(std::memcmp(bits, frames[size_t(i)].data(), frames[size_t(i)].size()), 0) << "frame " << i;
        }
        AVIStreamGetFrameClose(getFrame);
        AVIStreamRelease(stream);
        AVIFileRelease(file);
    }
    AVIFileExit();
}

} // namespace
