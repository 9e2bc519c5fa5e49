// Grey converters: dropping chroma when compressing, filling it with 128 when
// decompressing.
#include <gtest/gtest.h>

#include <string>

#include "imgproc/Converter8Driver.h"
#include "imgproc/TImgProcConverter_400_to_4xx.h"
#include "imgproc/TImgProcConverter_4xx_to_400.h"

namespace {

using zl::ImgProcConverter;
using zl::PlaneRef;
using zltest::GuardedBuffer;
using zltest::Rng;

using To400_444 = zl::TImgProcConverter_4xx_to_400<unsigned char, 8, 3, 1, 1>;
using To400_420 = zl::TImgProcConverter_4xx_to_400<unsigned char, 8, 3, 2, 2>;
using From400_444 = zl::TImgProcConverter_400_to_4xx<unsigned char, 8, 3, 1, 1>;
using From400_420 = zl::TImgProcConverter_400_to_4xx<unsigned char, 8, 3, 2, 2>;

// Checks the constant answers of one converter. toGrey tells which end is the colour side, so one
// set of checks serves both directions; sub is the colour side's subsampling in x and in y.
void ExpectMembers(const ImgProcConverter& c, int srcPlanes, int dstPlanes, int sub, bool toGrey) {
    const zl::ImgProcBackend& colour = toGrey ? *c.srcBackend : *c.dstBackend;
    const zl::ImgProcBackend& grey = toGrey ? *c.dstBackend : *c.srcBackend;
    EXPECT_EQ(c.srcBackend->PlaneCount(), srcPlanes);
    EXPECT_EQ(c.dstBackend->PlaneCount(), dstPlanes);
    EXPECT_EQ(colour.SubsamplingX(), sub);
    EXPECT_EQ(colour.SubsamplingY(), sub);
    EXPECT_EQ(grey.SubsamplingX(), 1);
    EXPECT_EQ(grey.BitDepth(), 8);
    EXPECT_TRUE(c.filtered);
    // Dropping chroma needs no pass over the rows, filling it needs one.
    EXPECT_EQ(c.PassCount(), toGrey ? 0 : 1);
    // Starts from 9, a value no entry may keep, so that a flag left unwritten fails even where 0
    // is expected.
    uint8_t flags[4] = {9, 9, 9, 9};
    c.PlaneConvertFlags(flags);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(flags[1], toGrey ? 0 : 1);
    EXPECT_EQ(flags[2], toGrey ? 0 : 1);
    EXPECT_EQ(flags[3], 0);
    // Passes 1 and 5 lie beyond the pass count of either direction and must still answer 1.
    for (int pass : {0, 1, 5}) {
        int32_t g = 77;
        c.PassRowGranularity(pass, &g);
        EXPECT_EQ(g, 1);
    }
}

TEST(GreyConverter, Members) {
    To400_444 a;
    To400_420 b;
    From400_444 c;
    From400_420 d;
    ExpectMembers(a, 3, 1, 1, true);
    ExpectMembers(b, 3, 1, 2, true);
    ExpectMembers(c, 1, 3, 1, false);
    ExpectMembers(d, 1, 3, 2, false);
    EXPECT_EQ(c.fillValues[0], 128);
    EXPECT_EQ(c.fillValues[1], 128);
    EXPECT_EQ(d.fillValues[0], 128);
    EXPECT_EQ(d.fillValues[1], 128);
}

TEST(GreyConverter, DroppingChromaTouchesNothing) {
    To400_420 c;
    Rng rng(3);
    GuardedBuffer plane(64 * 8);
    rng.Fill(plane.data(), plane.size());
    std::vector<uint8_t> before(plane.data(), plane.data() + plane.size());
    // All three planes, as source and as destination, refer to the one buffer, so a write through
    // any of them changes the bytes compared below.
    PlaneRef p[4] = {{plane.data(), 64, 512}, {plane.data(), 64, 512}, {plane.data(), 64, 512}, {}};
    // Called directly, because with a pass count of 0 the converter has no pass to run here.
    c.ConvertRowRange(p, p, 64, 8, {0, 8}, 0);
    EXPECT_EQ(0, std::memcmp(before.data(), plane.data(), plane.size()));
}

// The fill into a 64 x 48 frame through banded calls: exactly the chroma-width
// bytes of every chroma row become 128, whatever the pitch; the source planes
// are never read (null here).
TEST(GreyConverter, FillWritesExactlyTheChromaSamples) {
    From400_444 c444;
    From400_420 c420;
    Rng rng(4);
    const int w = 64, h = 48;
    struct Case {
        const ImgProcConverter* conv;
        int cw, ch;
    };
    // The frame is 64 x 48, so 4:4:4 chroma keeps that size and 4:2:0 halves both sides to 32 x
    // 24.
    for (Case cs : {Case{&c444, 64, 48}, Case{&c420, 32, 24}}) {
        // A tight pitch, one with an odd padding and one of more than twice the width: 32, 45 and
        // 80 for 4:2:0.
        for (int pitch : {cs.cw, cs.cw + 13, 2 * cs.cw + 16}) {
            for (int threads : {1, 8}) {
                for (bool interlaced : {false, true}) {
                    SCOPED_TRACE("chroma " + std::to_string(cs.cw) + " pitch " + std::to_string(pitch) +
                                 " threads " + std::to_string(threads) + (interlaced ? " interlaced" : ""));
                    GuardedBuffer u(size_t(pitch) * cs.ch, 3), v(size_t(pitch) * cs.ch, 1), y(size_t(w) * h);
                    rng.Fill(u.data(), u.size());
                    rng.Fill(v.data(), v.size());
                    rng.Fill(y.data(), y.size());
                    // The copies are the reference for the padding columns and the luma, which
                    // must come out as they went in.
                    std::vector<uint8_t> u0(u.data(), u.data() + u.size()), v0(v.data(), v.data() + v.size());
                    std::vector<uint8_t> y0(y.data(), y.data() + y.size());
                    PlaneRef src[4] = {{y.data(), w, int32_t(y.size())}, {}, {}, {}};
                    // Luma is the same memory on both sides, so the comparison with y0 catches a
                    // write through either reference.
                    PlaneRef dst[4] = {{y.data(), w, int32_t(y.size())},
                                       {u.data(), pitch, int32_t(u.size())},
                                       {v.data(), pitch, int32_t(v.size())},
                                       {}};
                    zltest::DriverOptions opt{threads, interlaced};
                    zltest::RunConverterFrame(*cs.conv, src, dst, w, h, opt, nullptr);
                    for (int r = 0; r < cs.ch; ++r) {
                        for (int x = 0; x < pitch; ++x) {
                            size_t o = size_t(r) * pitch + size_t(x);
                            // Columns from cs.cw up to the pitch are padding. A fill that ran over
                            // the whole pitch would pass with the tight pitch and fail here with
                            // the other two.
                            ASSERT_EQ(u.data()[o], x < cs.cw ? 128 : u0[o]) << "row " << r << " col " << x;
                            ASSERT_EQ(v.data()[o], x < cs.cw ? 128 : v0[o]) << "row " << r << " col " << x;
                        }
                    }
                    EXPECT_EQ(0, std::memcmp(y.data(), y0.data(), y.size()));
                    // The row loop sees only bytes inside the planes; this looks for writes before
                    // or after them.
                    EXPECT_TRUE(u.Intact() && v.Intact() && y.Intact());
                }
            }
        }
    }
}

// Calls one band without the driver, as the last of several bands would arrive, to check how frame
// rows map to chroma rows.
TEST(GreyConverter, LastBandFillsItsRowsOnly) {
    From400_420 c;
    const int w = 64, h = 48, cw = 32, ch = 24;
    // The start values differ from 128 and from each other, so untouched rows can be told from
    // filled ones and U from V.
    std::vector<uint8_t> u(size_t(cw) * ch, 7), v(size_t(cw) * ch, 9);
    // Luma is null and the sizes are 0, so the fill has to work from the chroma pointers and
    // pitches alone.
    PlaneRef dst[4] = {{}, {u.data(), cw, 0}, {v.data(), cw, 0}, {}};
    PlaneRef src[4] = {};
    // The range is a first row and a row count, not an end row: 28 / 2 = 14 is the first chroma
    // row and 20 / 2 = 10 rows follow from it.
    c.ConvertRowRange(src, dst, w, h, {28, 20}, 0); // frame rows 28..47: chroma rows 14..23
    for (int r = 0; r < ch; ++r)
        for (int x = 0; x < cw; ++x) {
            ASSERT_EQ(u[size_t(r) * cw + x], r >= 14 ? 128 : 7);
            ASSERT_EQ(v[size_t(r) * cw + x], r >= 14 ? 128 : 9);
        }
}

} // namespace
