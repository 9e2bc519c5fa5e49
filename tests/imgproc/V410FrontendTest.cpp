/*
 * Tests the packed 10-bit format in which a little-endian 32-bit word holds u from bit 2, y from
 * bit 12 and v from bit 22. SplitRow and JoinRow are held first to literal bytes, then to a
 * shift-and-mask rule over rows of many widths and alignments. Whole frames then pass through
 * BandDriver, which encodes a host frame to planes and decodes them back with the same flip
 * setting. The luma-only variant takes the same path, with 512 expected for both chroma samples
 * after decoding.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "imgproc/TImgProcFrontend_V210_V410.h"
#include "imgproc/YuvpBandDriver.h"
#include "imgproc/YuvpReference.h"

namespace {

using zltest::BandDriver;
using zltest::Get32;
using zltest::GuardedBuffer;
using zltest::HostFrame;
using zltest::Rng;
using zltest::Samples;

using Bytes = std::vector<uint8_t>;

// Expects samples below 1024: nothing is masked, so a larger one would spill into the next field.
// Pack(940, 960, 64) is 0x3AC000 | 0xF00 | 0x10000000 = 0x103ACF00.
uint32_t Pack(uint32_t y, uint32_t u, uint32_t v) { return u << 2 | y << 12 | v << 22; }

// Null chroma pointers select the luma-only join, so u and v then must not affect the bytes.
Bytes JoinOne(uint16_t y, uint16_t u, uint16_t v, bool lumaOnly) {
    Bytes b(4);
    zl::v410::JoinRow(b.data(), 1, &y, lumaOnly ? nullptr : &u, lumaOnly ? nullptr : &v);
    return b;
}

TEST(V410Frontend, ByteExamples) {
    EXPECT_EQ(JoinOne(1023, 0, 0, false), (Bytes{0x00, 0xF0, 0x3F, 0x00}));
    EXPECT_EQ(JoinOne(940, 960, 64, false), (Bytes{0x00, 0xCF, 0x3A, 0x10}));
    // The 7 and 9 must not show up. Both chroma fields hold 512, and 512 << 2 | 512 << 22 is
    // 0x80000800, stored low byte first.
    EXPECT_EQ(JoinOne(0, 7, 9, true), (Bytes{0x00, 0x08, 0x00, 0x80}));
    EXPECT_EQ(JoinOne(64, 7, 9, true), (Bytes{0x00, 0x08, 0x04, 0x80}));
    // split, with and without the spare bits 0 and 1
    for (uint8_t spare : {0, 1, 2, 3}) {
        // The spare bits share the low byte with the bottom six bits of u, so they must be shifted
        // out without disturbing it.
        const Bytes host = {uint8_t(0x00 | spare), 0xCF, 0x3A, 0x10};
        uint16_t y, u, v;
        zl::v410::SplitRow(host.data(), 1, &y, &u, &v);
        EXPECT_EQ(y, 940);
        EXPECT_EQ(u, 960);
        EXPECT_EQ(v, 64);
    }
}

// Rows of every short width and host alignment, and long ones whose rows
// start at changing alignments, against the per-pixel rule.
TEST(V410Frontend, RowsMatchThePixelRuleAtEveryAlignment) {
    Rng rng(61);
    for (int32_t width = 1; width <= 40; ++width)
        for (int32_t offset : {0, 4, 8, 12}) {
            GuardedBuffer host{size_t(4 * width), size_t(offset)};
            rng.Fill(host.data(), size_t(4 * width));
            // Each plane has room for exactly width samples, so a write past the row's end lands
            // in the guard bytes. The three offsets differ, so the planes need not share one
            // alignment.
            GuardedBuffer y{size_t(2 * width), 2}, u{size_t(2 * width), 6}, v{size_t(2 * width), 14};
            auto* py = reinterpret_cast<uint16_t*>(y.data());
            auto* pu = reinterpret_cast<uint16_t*>(u.data());
            auto* pv = reinterpret_cast<uint16_t*>(v.data());
            zl::v410::SplitRow(host.data(), width, py, pu, pv);
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t w = Get32(host.data() + 4 * x);
                ASSERT_EQ(py[x], (w >> 12) & 1023) << width << " " << offset;
                ASSERT_EQ(pu[x], (w >> 2) & 1023);
                ASSERT_EQ(pv[x], w >> 22);
            }
            // Luma is saved because the next split writes to py again. That split gets null chroma
            // pointers, so pu and pv keep the values the joins below need.
            std::vector<uint16_t> luma(py, py + width);
            zl::v410::SplitRow(host.data(), width, py, nullptr, nullptr);
            ASSERT_TRUE(std::equal(luma.begin(), luma.end(), py));
            for (bool lumaOnly : {false, true}) {
                GuardedBuffer out{size_t(4 * width), size_t(offset)};
                zl::v410::JoinRow(out.data(), width, py, lumaOnly ? nullptr : pu, lumaOnly ? nullptr : pv);
                // A full join gives back the host word without its two spare bits, which the
                // 10-bit samples cannot carry.
                for (int32_t x = 0; x < width; ++x)
                    ASSERT_EQ(Get32(out.data() + 4 * x), lumaOnly ? Pack(py[x], 512, 512)
                                                                  : Get32(host.data() + 4 * x) & ~3u);
                ASSERT_TRUE(out.Intact());
            }
            ASSERT_TRUE(host.Intact() && y.Intact() && u.Intact() && v.Intact());
        }
}

TEST(V410Frontend, RoundTripsThroughBands) {
    Rng rng(62);
    zl::TImgProcFrontend_V410<false> full;
    zl::TImgProcFrontend_V410<true> grey;
    // The casts give both list entries the same base pointer type, so one loop can drive the two
    // variants.
    for (const zl::ImgProcFrontend* fe : {static_cast<const zl::ImgProcFrontend*>(&full),
                                          static_cast<const zl::ImgProcFrontend*>(&grey)}) {
        const bool lumaOnly = fe == &grey;
        EXPECT_EQ(fe->HostStrideAlign(0), 4);
        EXPECT_EQ(fe->RequiredStrideAlign(0), 4);
        EXPECT_EQ(fe->BytesPerGroup(0), 4);
        EXPECT_EQ(fe->PixelsPerGroup(0), 1);
        EXPECT_TRUE(fe->SupportsFlip());
        EXPECT_EQ(fe->activeBackend->PlaneCount(), lumaOnly ? 1 : 3);
        EXPECT_EQ(fe->hostBackend->SubsamplingX(), 1);
        for (int32_t threads : {1, 8})
            for (bool flip : {false, true})
                for (auto [width, height, extra, offset] :
                     {std::tuple{9, 60, 0, 4}, {11, 31, 4, 4}, {64, 57, 12, 8}, {3, 4, 8, 0}}) {
                    const Samples s = Samples::Random(width, height, width, height, 10, rng);
                    // The output starts as 0x3C throughout, so the padding check after decoding
                    // can tell whether bytes beyond the pixels were written.
                    HostFrame in(*fe, width, height, extra, offset), out(*fe, width, height, extra, offset, 0x3C);
                    rng.Fill(in.planes[0].data, size_t(in.planes[0].size));
                    // x & 3 cycles the spare bits through 0 to 3. Encoding has to drop them, as
                    // the decoded words are compared with a plain Pack.
                    for (int32_t r = 0; r < height; ++r)
                        for (int32_t x = 0; x < width; ++x)
                            zltest::Put32(in.Row(0, r) + 4 * x, Pack(s.Y(x, r), s.U(x, r), s.V(x, r)) | (x & 3));
                    // Kept to show that encoding leaves the caller's frame, padding included,
                    // unchanged.
                    const Bytes before = in.Bytes(0);
                    BandDriver driver(threads);
                    const zltest::CodedFrame coded = driver.Encode({fe}, in, width, height, flip);
                    ASSERT_EQ(in.Bytes(0), before);
                    for (int32_t r = 0; r < height; ++r) {
                        // A flipped frame is coded from its last host row up: with height 60,
                        // coded row 0 comes from host row 59.
                        const int32_t sr = flip ? height - 1 - r : r;
                        // Coded planes are indexed in bytes, two per sample with no gap between
                        // rows, while the source is indexed in samples.
                        ASSERT_EQ(0, std::memcmp(&coded.planes[0][size_t(r) * 2 * width], &s.y[size_t(sr) * width], 2 * width));
                        if (!lumaOnly) {
                            ASSERT_EQ(0, std::memcmp(&coded.planes[1][size_t(r) * 2 * width], &s.u[size_t(sr) * width], 2 * width));
                        }
                    }
                    driver.Decode({fe}, coded, out, width, height, flip);
                    // Rows are compared without a flip here, because decoding with the same flag
                    // must undo the reversal made by encoding.
                    for (int32_t r = 0; r < height; ++r) {
                        for (int32_t x = 0; x < width; ++x)
                            ASSERT_EQ(Get32(out.Row(0, r) + 4 * x),
                                      lumaOnly ? Pack(s.Y(x, r), 512, 512) : Pack(s.Y(x, r), s.U(x, r), s.V(x, r)));
                        for (int32_t b = 4 * width; b < out.planes[0].stride; ++b)
                            ASSERT_EQ(out.Row(0, r)[b], 0x3C);
                    }
                    ASSERT_TRUE(in.Intact() && out.Intact());
                }
    }
}

// Frames that differ only in chroma code the same luma plane luma-only.
TEST(V410Frontend, LumaOnlyIgnoresChroma) {
    zl::TImgProcFrontend_V410<true> fe;
    Rng rng(63);
    const int32_t width = 20, height = 6;
    HostFrame a(fe, width, height, 0, 0), b(fe, width, height, 0, 0);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t x = 0; x < width; ++x) {
            // Both frames share this y but draw their chroma separately, so any chroma reaching
            // the coded plane would make the results differ.
            const uint32_t y = rng.Below(1024);
            zltest::Put32(a.Row(0, r) + 4 * x, Pack(y, rng.Below(1024), rng.Below(1024)));
            zltest::Put32(b.Row(0, r) + 4 * x, Pack(y, rng.Below(1024), rng.Below(1024)));
        }
    BandDriver driver(1);
    EXPECT_EQ(driver.Encode({&fe}, a, width, height).planes, driver.Encode({&fe}, b, width, height).planes);
}

} // namespace
