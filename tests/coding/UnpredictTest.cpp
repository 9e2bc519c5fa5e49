/*
 * Tests turning prediction residuals back into samples, in place, at 8, 10, 12 and 14 bits.
 * Expected planes come from the reference functions, which work on plain Dense arrays, while the
 * code under test works on a TestPlane with a chosen stride and offset. The usual path is to make
 * residuals, store them in the plane, reconstruct, then compare the loaded plane with the
 * reference and check that Untouched still holds. Whole planes are checked first; later tests call
 * the pair, band and row kernels directly, and for the last two must first put in place the
 * finished samples those kernels read.
 */
#include <gtest/gtest.h>

#include <string>

#include "coding/Predict.h"
#include "coding/PredictReference.h"
#include "coding/Unpredict.h"

using namespace zltest;

namespace {

// Turns the run-time depth into the template argument. Depths other than 8, 10 and 12 land on the
// 14-bit version, so a new depth needs its own case here and in PredictInPlace.
void Unpredict(int bits, zl::PlaneRef p, int32_t w, int32_t r, int32_t pred) {
    switch (bits) {
    case 8: zl::UnpredictPlane<8>(p, w, r, pred); break;
    case 10: zl::UnpredictPlane<10>(p, w, r, pred); break;
    case 12: zl::UnpredictPlane<12>(p, w, r, pred); break;
    default: zl::UnpredictPlane<14>(p, w, r, pred); break;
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

// Reconstructs residuals on one layout and compares with the reference.
void CheckUnpredict(int bits, const Dense& res, int predictor, int32_t offset, StrideKind kind, Rng& rng) {
    // Samples take one byte at 8 bits and two at the deeper depths; strides and offsets are in
    // bytes throughout.
    const int32_t w = res.width, r = res.rows, bps = bits == 8 ? 1 : 2;
    const int32_t stride = StrideFor(kind, w, bps);
    SCOPED_TRACE(testing::Message() << "bits " << bits << " width " << w << " rows " << r << " predictor "
                                    << predictor << " offset " << offset << " stride " << stride);
    TestPlane a(w, r, bps, stride, offset, rng);
    a.Store(res);
    Unpredict(bits, a.Ref(), w, r, predictor);
    ASSERT_EQ(a.Load(), RefUnpredict(bits, res, predictor));
    ASSERT_TRUE(a.Untouched());
}

class UnpredictBits : public testing::TestWithParam<int> {};

// Every width 1..80 (band kernels with every count and remainder) and row
// count 1..50 (every band split) with every predictor. Residuals are the
// residuals of random samples, and sometimes raw random words, high bits
// included at deep depths.
TEST_P(UnpredictBits, EverySizeMatchesReference) {
    const int bits = GetParam();
    // The seed depends on the depth alone, so a failing size sees the same data on the next run.
    Rng rng(0x91 + bits);
    for (int32_t w = 1; w <= 80; ++w)
        for (int32_t r = 1; r <= 50; ++r)
            for (int p = 1; p <= 3; ++p) {
                const bool raw = rng.Below(4) == 0;
                // Mask of the bits above the depth, set for about a quarter of the planes: at 10
                // bits it is 0xFFFF & ~0x3FF = 0xFC00. An 8-bit word has no spare bits, so there
                // it stays 0.
                const uint32_t high = raw && bits > 8 ? 0xFFFFu & ~((1u << bits) - 1) : 0;
                Dense res = RandomSamples(w, r, bits, rng, high);
                if (!raw)
                    res = RefPredict(bits, res, p);
                // Spreads the start offsets over 0..15. The mask 14 clears the lowest bit so that
                // two-byte samples stay on even addresses: w = r = p = 1 gives 17 % 16 = 1, used
                // as 1 at 8 bits and as 0 at deeper depths.
                const int32_t offset = int32_t((w * 5 + r * 11 + p) % 16) & (bits == 8 ? 15 : 14);
                CheckUnpredict(bits, res, p, offset, StrideKind((w + 2 * r + p) % STRIDE_KINDS), rng);
                // An ASSERT inside CheckUnpredict leaves only that helper, so the loops must look
                // for the failure themselves to stop at the first bad size.
                if (HasFatalFailure())
                    return;
            }
}

TEST_P(UnpredictBits, EveryLayoutMatchesReference) {
    const int bits = GetParam();
    Rng rng(0x33 + bits);
    const int32_t widths[] = {1, 3, 8, 9, 15, 16, 17, 23, 31, 32, 33, 40, 64, 65, 100};
    const int32_t rowCounts[] = {1, 2, 3, 8, 9, 16, 17};
    // Two-byte samples step by 2, since an odd offset would misalign them.
    for (int32_t offset = 0; offset < 16; offset += bits == 8 ? 1 : 2)
        for (int k = 0; k < STRIDE_KINDS; ++k)
            for (int32_t w : widths)
                for (int32_t r : rowCounts)
                    for (int p = 1; p <= 3; ++p) {
                        const Dense res = RandomSamples(w, r, bits, rng);
                        CheckUnpredict(bits, res, p, offset, StrideKind(k), rng);
                        if (HasFatalFailure())
                            return;
                    }
}

// Prediction then reconstruction gives the samples back, on large planes
// with several band groups per row.
TEST_P(UnpredictBits, RoundTrip) {
    const int bits = GetParam();
    const int32_t bps = bits == 8 ? 1 : 2;
    Rng rng(0x44 + bits);
    // Codes 0 and 255 are outside the named predictors; they round-trip only if both directions
    // fall back to the same rule.
    for (int32_t w : {1, 2, 100, 333, 1920})
        for (int32_t r : {1, 2, 31, 46})
            for (int p : {1, 2, 3, 0, 255}) {
                const Dense src = RandomSamples(w, r, bits, rng);
                TestPlane a(w, r, bps, StrideFor(STRIDE_PADDED, w, bps), 2 * int32_t(rng.Below(8)), rng);
                a.Store(src);
                // The residuals replace the samples in the same plane, and the next call reads
                // them from there, so the source is kept in src for the comparison.
                PredictInPlace(bits, a.Ref(), w, r, p);
                Unpredict(bits, a.Ref(), w, r, p);
                ASSERT_EQ(a.Load(), src) << "width " << w << " rows " << r << " predictor " << p;
                ASSERT_TRUE(a.Untouched());
            }
}

// Codes other than 1 and 2 reconstruct with the median.
TEST_P(UnpredictBits, OtherCodesAreMedian) {
    const int bits = GetParam();
    Rng rng(5);
    const Dense res = RandomSamples(45, 20, bits, rng);
    const Dense want = RefUnpredict(bits, res, 3);
    for (int code : {0, 4, 5, 255, -1}) {
        // The negative stride puts each row 100 bytes before the previous one; 45 two-byte samples
        // take 90 of them.
        TestPlane a(45, 20, bits == 8 ? 1 : 2, -100, 6, rng);
        a.Store(res);
        Unpredict(bits, a.Ref(), 45, 20, code);
        EXPECT_EQ(a.Load(), want) << "code " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, UnpredictBits, testing::Values(8, 10, 12, 14),
                         [](const testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "bit"; });

// Residual words of rows 1 and later with bits above the depth give the same
// samples as with those bits cleared.
TEST(Unpredict, HighResidualBitsHaveNoEffect) {
    Rng rng(6);
    for (int bits : {10, 12, 14})
        for (int p = 1; p <= 3; ++p) {
            const uint32_t m = (1u << bits) - 1;
            Dense dirty = RandomSamples(70, 20, bits, rng, 0xFFFF & ~m);
            // Only the word at (0, 0) is cleared beforehand; the other words keep whatever high
            // bits they were given.
            dirty.at(0, 0) &= m;
            Dense clean = dirty;
            for (auto& v : clean.v)
                v &= m;
            // Both planes have the same layout, 140 bytes of samples in a 160-byte stride, so the
            // high bits are the only difference between the two runs.
            TestPlane a(70, 20, 2, 160, 2, rng), b(70, 20, 2, 160, 2, rng);
            a.Store(dirty);
            b.Store(clean);
            Unpredict(bits, a.Ref(), 70, 20, p);
            Unpredict(bits, b.Ref(), 70, 20, p);
            EXPECT_EQ(a.Load(), b.Load()) << bits << " " << p;
        }
}

// The median's extreme neighbours: the largest gradient term at 14 bits, and
// a negative term (L = T = 0, TL = max) at every depth.
TEST(Unpredict, MedianExtremes) {
    // With the gradient L + T - TL, the first case gives 16383 + 16383 - 0 = 32766, just inside a
    // signed 16-bit word, and the median is 16383. The second gives 0 + 0 - 16383 = -16383, and
    // the median is 0.
    struct Case {
        int bits;
        uint32_t L, T, TL, sample;
    } cases[] = {{14, 16383, 16383, 0, 16383}, {14, 0, 0, 16383, 0}, {12, 0, 0, 4095, 0}, {10, 0, 0, 1023, 0}};
    for (const Case& c : cases) {
        // The mask wraps negative differences into the depth. For L = T = 0 and TL = 16383 the
        // residuals are 16383, 1, 1, 0: adding 1 to 16383 gives 16384, which wraps to 0.
        const uint32_t m = (1u << c.bits) - 1;
        Dense res(2, 2);
        // residuals whose reconstruction gives TL, T / L, and r = 0 at (1, 1)
        res.v = {c.TL, (c.T - c.TL) & m, (c.L - c.TL) & m, 0};
        Rng rng(1);
        TestPlane a(2, 2, 2, 4, 0, rng);
        a.Store(res);
        Unpredict(c.bits, a.Ref(), 2, 2, 3);
        EXPECT_EQ(a.Get(0, 1), c.L);
        EXPECT_EQ(a.Get(1, 0), c.T);
        EXPECT_EQ(a.Get(1, 1), c.sample) << c.bits;
    }
}

// A band kernel asked for no steps writes nothing; every band height
// advances exactly its diagonal, as the scalar rule would.
TEST(Unpredict, BandKernels) {
    // A band is n rows advanced together, one sample per row and step, each row one column behind
    // the row above. That lag makes the left, top and top-left neighbours of every sample on the
    // diagonal final before the step starts, so the samples of one step do not depend on each
    // other.
    Rng rng(8);
    for (int bits : {8, 10, 12, 14}) {
        const int maxN = bits == 8 ? 15 : 7;
        const int32_t bps = bits == 8 ? 1 : 2;
        for (int n = 2; n <= maxN; ++n)
            for (int32_t count : {0, 1, 15, 16, 17, 40}) {
                // One finished row above the band plus n band rows. The width lets the top band
                // row end exactly at the last column, n + count - 1; each lower row ends one
                // column earlier.
                const int32_t w = n + count, r = n + 1;
                const Dense res = RandomSamples(w, r, bits, rng);
                const Dense want = RefUnpredict(bits, res, 3);
                TestPlane a(w, r, bps, StrideFor(STRIDE_ODD, w, bps), 0, rng);
                // row 0 final; band row k (plane row k + 1) final up to column n - 1 - k
                Dense start = res;
                for (int32_t x = 0; x < w; ++x)
                    start.at(x, 0) = want.at(x, 0);
                // Builds the slanted starting edge. With n = 3 the band rows begin with 3, 2 and 1
                // finished samples.
                for (int k = 0; k < n; ++k)
                    for (int32_t x = 0; x <= n - 1 - k; ++x)
                        start.at(x, k + 1) = want.at(x, k + 1);
                a.Store(start);
                // The kernel gets the address of the first sample to write in the top band row.
                // The 16-bit kernels count their stride in samples, hence the division by 2.
                if (bits == 8)
                    zl::UnpredictMedianBand(n)(a.Row(1) + n, count, a.Ref().stride);
                else
                    zl::UnpredictMedianBand16(n, bits)(reinterpret_cast<uint16_t*>(a.Row(1)) + n, count,
                                                       a.Ref().stride / 2);
                for (int k = 0; k < n; ++k)
                    for (int32_t x = 0; x < w; ++x) {
                        // Columns written in row k. For n = 3 and count = 1 these are column 3 in
                        // row 0, column 2 in row 1 and column 1 in row 2.
                        const bool advanced = x >= n - k && x < n - k + count;
                        // Right of the written columns the plane must still hold residuals, which
                        // catches a kernel that runs past its count.
                        const uint32_t expect = x <= n - 1 - k || advanced ? want.at(x, k + 1) : res.at(x, k + 1);
                        ASSERT_EQ(a.Get(x, k + 1), expect)
                            << "bits " << bits << " n " << n << " count " << count << " row " << k << " col " << x;
                    }
                ASSERT_TRUE(a.Untouched());
            }
    }
    // Heights outside 2..15 at 8 bits, a height of 8 in the 16-bit kernels and a depth of 9 have
    // no kernel. The result is null, so a caller must check before calling through it.
    EXPECT_EQ(zl::UnpredictMedianBand(1), nullptr);
    EXPECT_EQ(zl::UnpredictMedianBand(16), nullptr);
    EXPECT_EQ(zl::UnpredictMedianBand16(8, 10), nullptr);
    EXPECT_EQ(zl::UnpredictMedianBand16(3, 9), nullptr);
}

// Two median blocks reconstructed together, each on a layout of its own
// (offset and stride), give the reference of each; widths 1..70 cover every
// count and remainder of the band kernels, rows 1..33 every band split.
TEST(Unpredict, MedianPairMatchesReference) {
    Rng rng(12);
    for (int bits : {8, 10, 12, 14}) {
        const int32_t bps = bits == 8 ? 1 : 2;
        const int32_t align = bits == 8 ? 15 : 14;
        // Widths go one by one up to 40, then 47, 54, 61 and 68.
        for (int32_t w = 1; w <= 70; w += (w < 40 ? 1 : 7))
            for (int32_t r : {1, 2, 3, 7, 8, 15, 16, 17, 28, 33}) {
                SCOPED_TRACE(testing::Message() << "bits " << bits << " width " << w << " rows " << r);
                // One block holds residuals of real samples and the other plain random words, so
                // mixing up the two planes would show in the comparison.
                const Dense resA = RefPredict(bits, RandomSamples(w, r, bits, rng), 3);
                const Dense resB = RandomSamples(w, r, bits, rng);
                TestPlane a(w, r, bps, StrideFor(StrideKind((w + r) % STRIDE_KINDS), w, bps),
                            int32_t(rng.Below(16)) & align, rng);
                TestPlane b(w, r, bps, StrideFor(StrideKind((w + 2 * r + 1) % STRIDE_KINDS), w, bps),
                            int32_t(rng.Below(16)) & align, rng);
                a.Store(resA);
                b.Store(resB);
                switch (bits) {
                case 8: zl::UnpredictMedianPair<8>(a.Ref(), b.Ref(), w, r); break;
                case 10: zl::UnpredictMedianPair<10>(a.Ref(), b.Ref(), w, r); break;
                case 12: zl::UnpredictMedianPair<12>(a.Ref(), b.Ref(), w, r); break;
                default: zl::UnpredictMedianPair<14>(a.Ref(), b.Ref(), w, r); break;
                }
                ASSERT_EQ(a.Load(), RefUnpredict(bits, resA, 3));
                ASSERT_EQ(b.Load(), RefUnpredict(bits, resB, 3));
                ASSERT_TRUE(a.Untouched());
                ASSERT_TRUE(b.Untouched());
            }
    }
}

TEST(Unpredict, MedianRow8) {
    Rng rng(10);
    // The counts are multiples of 16, and 0 must leave the plane as it was.
    for (int32_t count : {0, 16, 48}) {
        const int32_t w = count + 1;
        const Dense res = RandomSamples(w, 2, 8, rng);
        const Dense want = RefUnpredict(8, res, 3);
        Dense start = res;
        // The row kernel reads the row above and the sample to its left, so row 0 and the first
        // sample of row 1 must be final before the call; that first sample is why the width is
        // count + 1.
        for (int32_t x = 0; x < w; ++x)
            start.at(x, 0) = want.at(x, 0);
        start.at(0, 1) = want.at(0, 1);
        TestPlane a(w, 2, 1, w, 15, rng);
        a.Store(start);
        zl::UnpredictMedianRow8(a.Row(1) + 1, count, w);
        EXPECT_EQ(a.Load(), want);
    }
}

} // namespace
