#include <gtest/gtest.h>

#include <string>

#include "coding/Predict.h"
#include "coding/PredictReference.h"
#include "coding/Unpredict.h"

using namespace zltest;

namespace {

void Predict(int bits, zl::PlaneRef s, zl::PlaneRef d, int32_t w, int32_t r, int32_t p) {
    switch (bits) {
    case 8: zl::PredictPlane<8>(s, d, w, r, p); break;
    case 10: zl::PredictPlane<10>(s, d, w, r, p); break;
    case 12: zl::PredictPlane<12>(s, d, w, r, p); break;
    default: zl::PredictPlane<14>(s, d, w, r, p); break;
    }
}

void PredictInPlace(int bits, zl::PlaneRef s, int32_t w, int32_t r, int32_t p) {
    switch (bits) {
    case 8: zl::PredictPlaneInPlace<8>(s, w, r, p); break;
    case 10: zl::PredictPlaneInPlace<10>(s, w, r, p); break;
    case 12: zl::PredictPlaneInPlace<12>(s, w, r, p); break;
    default: zl::PredictPlaneInPlace<14>(s, w, r, p); break;
    }
}

struct Layout {
    int32_t offset;
    StrideKind stride;
};

// Runs both routines on one layout and compares with the reference; the
// destination of the out-of-place form keeps the source's 16-byte phase.
void CheckPredict(int bits, const Dense& src, int predictor, Layout lay, Rng& rng) {
    const int32_t w = src.width, r = src.rows, bps = bits == 8 ? 1 : 2;
    const Dense want = RefPredict(bits, src, predictor);
    const int32_t stride = StrideFor(lay.stride, w, bps);
    const int32_t dstStride = stride + (stride >= 0 ? 16 : -16) * int32_t(rng.Below(3));
    SCOPED_TRACE(testing::Message() << "bits " << bits << " width " << w << " rows " << r << " predictor "
                                    << predictor << " offset " << lay.offset << " stride " << stride << " dst "
                                    << dstStride);

    TestPlane a(w, r, bps, stride, lay.offset, rng), b(w, r, bps, dstStride, lay.offset, rng);
    a.Store(src);
    Predict(bits, a.Ref(), b.Ref(), w, r, predictor);
    ASSERT_EQ(b.Load(), want);
    ASSERT_TRUE(b.Untouched());
    ASSERT_EQ(a.Load(), src);
    ASSERT_TRUE(a.Untouched());

    TestPlane c(w, r, bps, stride, lay.offset, rng);
    c.Store(src);
    PredictInPlace(bits, c.Ref(), w, r, predictor);
    ASSERT_EQ(c.Load(), want);
    ASSERT_TRUE(c.Untouched());
}

class PredictBits : public testing::TestWithParam<int> {};

// Every width 1..80 and row count 1..50 with every predictor; the offset and
// stride layout rotate with the size, and deep samples sometimes carry bits
// above the depth.
TEST_P(PredictBits, EverySizeMatchesReference) {
    const int bits = GetParam();
    Rng rng(0x51 + bits);
    for (int32_t w = 1; w <= 80; ++w)
        for (int32_t r = 1; r <= 50; ++r)
            for (int p = 1; p <= 3; ++p) {
                const uint32_t high = bits > 8 && rng.Below(4) == 0 ? 0xFFFFu & ~((1u << bits) - 1) : 0;
                const Dense src = RandomSamples(w, r, bits, rng, high);
                const Layout lay{int32_t((w * 7 + r * 3 + p) % 16) & (bits == 8 ? 15 : 14),
                                 StrideKind((w + r + p) % STRIDE_KINDS)};
                CheckPredict(bits, src, p, lay, rng);
                if (HasFatalFailure())
                    return;
            }
}

// Every offset within 16 bytes and every stride layout, on widths and row
// counts around the vector boundaries.
TEST_P(PredictBits, EveryLayoutMatchesReference) {
    const int bits = GetParam();
    Rng rng(0x77 + bits);
    const int32_t widths[] = {1, 2, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 64, 65, 80, 100};
    const int32_t rowCounts[] = {1, 2, 3, 9, 17};
    for (int32_t offset = 0; offset < 16; offset += bits == 8 ? 1 : 2)
        for (int k = 0; k < STRIDE_KINDS; ++k)
            for (int32_t w : widths)
                for (int32_t r : rowCounts)
                    for (int p = 1; p <= 3; ++p) {
                        const Dense src = RandomSamples(w, r, bits, rng);
                        CheckPredict(bits, src, p, {offset, StrideKind(k)}, rng);
                        if (HasFatalFailure())
                            return;
                    }
}

// Codes other than 1 and 2 all predict with the median.
TEST_P(PredictBits, OtherCodesAreMedian) {
    const int bits = GetParam();
    Rng rng(3);
    const Dense src = RandomSamples(37, 6, bits, rng);
    const Dense want = RefPredict(bits, src, 3);
    for (int code : {0, 3, 4, 5, -1, 255}) {
        TestPlane a(37, 6, bits == 8 ? 1 : 2, 96, 4, rng);
        a.Store(src);
        PredictInPlace(bits, a.Ref(), 37, 6, code);
        EXPECT_EQ(a.Load(), want) << "code " << code;
    }
}

// The first row of a call has no row above, even inside a larger plane: the
// row before it changes nothing.
TEST_P(PredictBits, FirstRowOfCallIsLeftOnly) {
    const int bits = GetParam();
    const int32_t bps = bits == 8 ? 1 : 2;
    Rng rng(4);
    const Dense src = RandomSamples(40, 5, bits, rng);
    Dense lower(40, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 40; ++x)
            lower.at(x, y) = src.at(x, y + 1);
    const Dense want = RefPredict(bits, lower, 3);
    for (int fill = 0; fill < 2; ++fill) {
        TestPlane a(40, 5, bps, 128, 0, rng), b(40, 5, bps, 128, 0, rng);
        Dense s = src;
        for (int32_t x = 0; x < 40; ++x)
            s.at(x, 0) = fill ? (1u << bits) - 1 : 0;
        a.Store(s);
        const zl::PlaneRef from{a.Row(1), 128, 0}, to{b.Row(1), 128, 0};
        Predict(bits, from, to, 40, 4, 3);
        PredictInPlace(bits, from, 40, 4, 3);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 40; ++x) {
                ASSERT_EQ(b.Get(x, y + 1), want.at(x, y));
                ASSERT_EQ(a.Get(x, y + 1), want.at(x, y));
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PredictBits, testing::Values(8, 10, 12, 14),
                         [](const testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "bit"; });

// Worked blocks of two rows: {row 0, row 1} -> residuals per predictor.
struct Worked {
    int bits;
    uint32_t s[4];        // (0,0) (1,0) (0,1) (1,1)
    uint32_t fixed[3];    // residuals of (0,0) (1,0) (0,1)
    uint32_t last[3];     // residual of (1,1): left, gradient, median
};

TEST(Predict, WorkedBlocks) {
    const Worked cases[] = {
        {8, {40, 60, 50, 65}, {40, 20, 10}, {15, 251, 5}},
        // wrapped gradient 166: the 8-bit median predicts L = 100
        {8, {200, 10, 100, 50}, {200, 66, 156}, {206, 140, 206}},
        // unreduced gradient -90: the 10-bit median predicts T = 10
        {10, {200, 10, 100, 50}, {200, 834, 924}, {974, 140, 40}},
    };
    for (const Worked& c : cases) {
        Dense src(2, 2);
        src.v.assign(c.s, c.s + 4);
        for (int p = 1; p <= 3; ++p) {
            Rng rng(p);
            TestPlane a(2, 2, c.bits == 8 ? 1 : 2, 16, 0, rng);
            a.Store(src);
            PredictInPlace(c.bits, a.Ref(), 2, 2, p);
            EXPECT_EQ(a.Get(0, 0), c.fixed[0]);
            EXPECT_EQ(a.Get(1, 0), c.fixed[1]);
            EXPECT_EQ(a.Get(0, 1), c.fixed[2]);
            EXPECT_EQ(a.Get(1, 1), c.last[p - 1]) << "bits " << c.bits << " predictor " << p;
        }
    }
}

// Single residuals at the corner (1, 1) of a 2 x 2 block: L, T, TL, S.
struct Corner {
    int bits, predictor;
    uint32_t L, T, TL, S, residual;
};

TEST(Predict, WorkedNeighbours) {
    const Corner cases[] = {
        {10, 3, 1000, 900, 0, 1000, 0},       // G = 1900 not reduced: predicts 1000
        {10, 2, 1000, 900, 0, 1000, 124},     // gradient 1900 wraps in the mask
        {10, 3, 7, 5, 1000, 3, 1022},         // G = -988: predicts 5
        {14, 2, 16383, 16383, 0, 5, (5 - 32766) & 0x3FFF},
        {14, 3, 0, 0, 16383, 9, 9},           // G = -16383: predicts 0
        {14, 1, 16383, 0, 0, 0, 1},           // 0 after 16383
    };
    for (const Corner& c : cases) {
        Dense src(2, 2);
        src.v = {c.TL, c.T, c.L, c.S};
        Rng rng(1);
        TestPlane a(2, 2, 2, 16, 0, rng);
        a.Store(src);
        PredictInPlace(c.bits, a.Ref(), 2, 2, c.predictor);
        EXPECT_EQ(a.Get(1, 1), c.residual) << "L " << c.L << " T " << c.T << " TL " << c.TL;
    }
}

// Bits above the depth are dropped as samples are read: a host word with
// high bits set predicts exactly like its low bits, in both routines, so the
// samples after it still reconstruct.
TEST(Predict, HighBitsAreMaskedOnRead) {
    Rng rng(9);
    for (int bits : {10, 12, 14}) {
        const uint32_t m = (1u << bits) - 1;
        const Dense dirty = RandomSamples(50, 7, bits, rng, 0xFFFF & ~m);
        Dense clean = dirty;
        for (auto& v : clean.v)
            v &= m;
        for (int p = 1; p <= 3; ++p) {
            TestPlane a(50, 7, 2, 112, 6, rng), b(50, 7, 2, 112, 6, rng), c(50, 7, 2, 112, 6, rng);
            a.Store(dirty);
            c.Store(clean);
            Predict(bits, a.Ref(), b.Ref(), 50, 7, p);
            PredictInPlace(bits, a.Ref(), 50, 7, p);
            PredictInPlace(bits, c.Ref(), 50, 7, p);
            EXPECT_EQ(b.Load(), c.Load()) << bits << " " << p;
            EXPECT_EQ(a.Load(), c.Load()) << bits << " " << p;
            EXPECT_EQ(a.Get(0, 0), dirty.at(0, 0) & m);
            // and the reconstruction gives every sample's low bits back
            if (bits == 10)
                zl::UnpredictPlane<10>(a.Ref(), 50, 7, p);
            else if (bits == 12)
                zl::UnpredictPlane<12>(a.Ref(), 50, 7, p);
            else
                zl::UnpredictPlane<14>(a.Ref(), 50, 7, p);
            EXPECT_EQ(a.Load(), clean) << bits << " " << p;
        }
    }
}

} // namespace
