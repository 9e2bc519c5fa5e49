#include <gtest/gtest.h>

#include "coding/Histogram.h"
#include "coding/PredictReference.h"

using namespace zltest;

namespace {

std::vector<uint64_t> Histogram(int bits, const TestPlane& p, int32_t stride, uint64_t w, uint64_t r) {
    std::vector<uint64_t> h(size_t(1) << bits, 0xDEADBEEFull);
    if (bits == 8)
        zl::CalcFreqSampled<8>(p.Row(0), w, r, stride, h.data());
    else {
        const uint16_t* s = reinterpret_cast<const uint16_t*>(p.Row(0));
        if (bits == 10)
            zl::CalcFreqSampled<10>(s, w, r, stride / 2, h.data());
        else if (bits == 12)
            zl::CalcFreqSampled<12>(s, w, r, stride / 2, h.data());
        else
            zl::CalcFreqSampled<14>(s, w, r, stride / 2, h.data());
    }
    return h;
}

// Exactly the columns 0, 4, 8, ... of every row are counted, for widths
// around the 16-column groups and every stride layout.
TEST(Histogram, CountsEveryFourthColumn) {
    Rng rng(21);
    for (int bits : {8, 10, 12, 14}) {
        const int32_t bps = bits == 8 ? 1 : 2;
        for (int32_t w = 1; w <= 40; ++w)
            for (int32_t r : {1, 2, 7})
                for (int k = 0; k < STRIDE_KINDS; ++k) {
                    const Dense res = RandomSamples(w, r, bits, rng);
                    const int32_t stride = StrideFor(StrideKind(k), w, bps);
                    TestPlane p(w, r, bps, stride, 2 * int32_t(rng.Below(8)), rng);
                    p.Store(res);
                    ASSERT_EQ(Histogram(bits, p, stride, uint64_t(w), uint64_t(r)), RefHistogram(bits, res))
                        << "bits " << bits << " width " << w << " rows " << r << " stride " << stride;
                    ASSERT_TRUE(p.Untouched());
                }
    }
}

// Values found only in unsampled columns count 0; the counts are written,
// not added to; an empty block writes all zeros.
TEST(Histogram, SampledColumnsOnlyAndOverwritten) {
    Rng rng(22);
    const int32_t w = 21;
    Dense res(w, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < w; ++x)
            res.at(x, y) = x % 4 == 0 ? 7 : 200;
    TestPlane p(w, 3, 1, w, 0, rng);
    p.Store(res);
    std::vector<uint64_t> h(256, 99);
    for (int pass = 0; pass < 2; ++pass) {
        zl::CalcFreqSampled<8>(p.Row(0), w, 3, w, h.data());
        EXPECT_EQ(h[7], 18u); // columns 0, 4, 8, 12, 16, 20 of three rows
        EXPECT_EQ(h[200], 0u);
    }
    for (uint64_t rows : {0, 1}) {
        std::vector<uint64_t> z(1024, 5);
        zl::CalcFreqSampled<10>(reinterpret_cast<const uint16_t*>(p.Row(0)), rows ? 0 : 8, rows, 8, z.data());
        EXPECT_EQ(z, std::vector<uint64_t>(1024, 0));
    }
}

// Byte and word forms count the same values alike; the run-time entry picks
// the form by bit depth and refuses other depths.
TEST(Histogram, FormsAgreeAndDispatch) {
    Rng rng(23);
    const int32_t w = 77, r = 5;
    const Dense res = RandomSamples(w, r, 8, rng);
    TestPlane bytes(w, r, 1, -96, 3, rng), words(w, r, 2, 200, 4, rng);
    bytes.Store(res);
    words.Store(res);
    std::vector<uint64_t> a(256), b(1024), c(1u << 14);
    ASSERT_TRUE(zl::CalcFreqSampledPlane(bytes.Ref(), 8, w, r, a.data()));
    ASSERT_TRUE(zl::CalcFreqSampledPlane(words.Ref(), 10, w, r, b.data()));
    ASSERT_TRUE(zl::CalcFreqSampledPlane(words.Ref(), 14, w, r, c.data()));
    EXPECT_EQ(a, std::vector<uint64_t>(b.begin(), b.begin() + 256));
    EXPECT_EQ(a, std::vector<uint64_t>(c.begin(), c.begin() + 256));
    std::vector<uint64_t> untouched(1u << 14, 3), d = untouched;
    EXPECT_FALSE(zl::CalcFreqSampledPlane(words.Ref(), 9, w, r, d.data()));
    EXPECT_FALSE(zl::CalcFreqSampledPlane(words.Ref(), 16, w, r, d.data()));
    EXPECT_EQ(d, untouched);
}

// A word with bits above the depth is counted by its low bits and never
// indexes past the table.
TEST(Histogram, OutOfRangeWordsStayInTable) {
    Rng rng(24);
    Dense res(8, 1);
    res.v = {0xFFFF, 1, 1, 1, 0x0400 | 5, 1, 1, 1};
    TestPlane p(8, 1, 2, 16, 0, rng);
    p.Store(res);
    std::vector<uint64_t> h(1024);
    zl::CalcFreqSampled<10>(reinterpret_cast<const uint16_t*>(p.Row(0)), 8, 1, 8, h.data());
    EXPECT_EQ(h[1023], 1u);
    EXPECT_EQ(h[5], 1u);
}

} // namespace
