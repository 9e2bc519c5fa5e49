// Every resampling kernel against its scalar form over widths, pointer
// offsets, pitches (also negative) and row ranges, with guard bytes checked
// and with the bytes a kernel must not read scrambled between two runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "imgproc/ChromaResample.h"
#include "imgproc/ChromaResampleReference.h"
#include "imgproc/YuvpReference.h"
#include "support/TestData.h"

namespace {

using zltest::GuardedBuffer;
using zltest::Rng;

// How far apart rows lie. Tight has no padding, Aligned gives a multiple of 16 bytes, Odd avoids
// such multiples so that the alignment changes from row to row, and the Neg forms store the rows
// bottom up.
enum class Pitch { Tight, Aligned, Odd, NegAligned, NegOdd };

const char* PitchName(Pitch p) {
    switch (p) {
    case Pitch::Tight: return "tight";
    case Pitch::Aligned: return "aligned";
    case Pitch::Odd: return "odd";
    case Pitch::NegAligned: return "-aligned";
    case Pitch::NegOdd: return "-odd";
    }
    return "?";
}

// A plane of `rows` rows; pitch counts samples of T. Output planes lie in a
// guarded buffer (stray writes hit its canaries); input planes are an exact
// heap block, so that a sanitizer build sees any read past their last byte.
template <typename T>
class TestPlane {
public:
    // Lays out the rows for one pitch mode, offsetBytes past the start of the allocation. For
    // 16-bit samples offsetBytes must be even, or the sample pointers would be misaligned.
    TestPlane(int rows, int rowSamples, Pitch mode, size_t offsetBytes, bool exact = false) {
        int rowBytes = std::max(rowSamples, 1) * int(sizeof(T));
        int bytes = rowBytes;
        // Rounds up and then adds 16, so there is padding even when the row already fits: 16 bytes
        // become 32 and 17 become 48.
        if (mode == Pitch::Aligned || mode == Pitch::NegAligned)
            bytes = (rowBytes + 15) / 16 * 16 + 16;
        // One extra sample may land on a multiple of 16, so the loop steps past it: a 15-byte row
        // of 8-bit samples goes to 16 and then to 17.
        if (mode == Pitch::Odd || mode == Pitch::NegOdd) {
            bytes = rowBytes + int(sizeof(T));
            while (bytes % 16 == 0)
                bytes += int(sizeof(T));
        }
        size_ = size_t(rows) * size_t(bytes);
        if (exact) {
            // The block starts on a 64-byte boundary, so offsetBytes alone decides the alignment
            // of the data, and it ends with the last row's bytes.
            exact_.reset(static_cast<uint8_t*>(::operator new(offsetBytes + size_, std::align_val_t(64))));
            data_ = exact_.get() + offsetBytes;
        } else {
            guarded_ = std::make_unique<GuardedBuffer>(size_, offsetBytes);
            data_ = guarded_->data();
        }
        bool negative = mode == Pitch::NegAligned || mode == Pitch::NegOdd;
        // With a negative pitch, row 0 is the last row in memory and row r lies r pitches below
        // it. Both directions therefore cover the same size_ bytes from data_.
        uint8_t* o = data_ + (negative ? size_t(rows - 1) * size_t(bytes) : 0);
        origin_ = reinterpret_cast<T*>(o);
        pitch_ = (negative ? -bytes : bytes) / int(sizeof(T));
    }
    T* origin() const { return origin_; }
    int32_t pitch() const { return pitch_; }
    uint8_t* bytes() const { return data_; }
    size_t size() const { return size_; }
    // Exact planes carry no canaries and report true here; reads past their end show up only in a
    // sanitizer build.
    bool Intact() const { return !guarded_ || guarded_->Intact(); }
    // Byte offset in the buffer of sample x of row r.
    size_t Offset(int r, int x) const {
        // Measured from the lowest address, not from row 0, so the result is a valid index into
        // bytes() for negative pitches too.
        return size_t(reinterpret_cast<uint8_t*>(origin_ + ptrdiff_t(r) * pitch_ + x) - data_);
    }

private:
    // Memory from the aligned operator new must go back through the aligned delete with the same
    // alignment, which the default deleter would not do for uint8_t.
    struct AlignedDelete {
        void operator()(uint8_t* p) const { ::operator delete(p, std::align_val_t(64)); }
    };
    size_t size_ = 0;
    std::unique_ptr<GuardedBuffer> guarded_;
    std::unique_ptr<uint8_t, AlignedDelete> exact_;
    uint8_t* data_ = nullptr;
    T* origin_ = nullptr;
    int32_t pitch_ = 0;
};

// Pitch modes and starting offsets for one source and destination pair. Offsets are in bytes,
// unlike the pitches handed to the kernels; the in-place check uses the destination half only.
struct Layout {
    Pitch srcPitch;
    size_t srcOffset;
    Pitch dstPitch;
    size_t dstOffset;
};

// Both aligned, either side aligned, neither, tight rows, negative pitches.
const Layout kLayouts8[] = {
    {Pitch::Aligned, 0, Pitch::Aligned, 0}, {Pitch::Aligned, 0, Pitch::Odd, 1},
    {Pitch::Odd, 1, Pitch::Aligned, 0},     {Pitch::Tight, 7, Pitch::Tight, 3},
    {Pitch::Aligned, 5, Pitch::Aligned, 9}, {Pitch::NegAligned, 0, Pitch::NegOdd, 1},
    {Pitch::NegOdd, 15, Pitch::NegAligned, 0},
};
// The same mixes with even offsets, since each must keep uint16_t samples aligned.
const Layout kLayouts16[] = {
    {Pitch::Aligned, 0, Pitch::Aligned, 0}, {Pitch::Aligned, 0, Pitch::Odd, 2},
    {Pitch::Odd, 2, Pitch::Aligned, 0},     {Pitch::Tight, 6, Pitch::Tight, 14},
    {Pitch::Aligned, 8, Pitch::Aligned, 0}, {Pitch::NegAligned, 0, Pitch::NegOdd, 2},
    {Pitch::NegOdd, 14, Pitch::NegAligned, 0},
};

// The run from 1 to 70 meets every remainder modulo 64 and the very narrow planes where left and
// right edge handling overlap. The longer widths add cases on and next to 96 and 128.
std::vector<int> Widths() {
    std::vector<int> w;
    for (int i = 1; i <= 70; ++i)
        w.push_back(i);
    for (int i : {95, 96, 97, 127, 128, 129, 200, 333})
        w.push_back(i);
    return w;
}

// Arguments are source, destination, their pitches in samples, width, height, first row and row
// count.
template <typename T>
using TwoPlaneFn = std::function<void(const T*, T*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>;

// Pairs a kernel with its scalar form and says how the output size follows from the input, which
// the check needs to size its planes and to know the rows that may be read.
template <typename T>
struct TwoPlaneKernel {
    const char* name;
    TwoPlaneFn<T> kernel;
    TwoPlaneFn<T> reference;
    bool halvesRows;      // output row y for input rows 2y-1..2y+1
    int (*outWidth)(int);
};

// Rounds up, so an odd last column still gets an output sample: width 5 gives 3.
int Half(int w) { return (w + 1) / 2; }
int Same(int w) { return w; }
int Twice(int w) { return 2 * w; }

// Input rows a kernel may read for a range (the read limits of each kernel).
std::vector<int> ReadRows(bool halvesRows, int f, int c) {
    std::vector<int> rows;
    if (!halvesRows) {
        for (int r = f; r < f + c; ++r)
            rows.push_back(r);
    } else if ((f + c) / 2 > f / 2) {
        // The span runs from the row above the first output's centre to the row below the last
        // one's. For f = 3 and c = 3 the outputs are rows 1 and 2, which read input rows 1 to 5.
        for (int r = std::max(2 * (f / 2) - 1, 0); r <= 2 * ((f + c) / 2) - 1; ++r)
            rows.push_back(r);
    }
    return rows;
}

template <typename T>
void Scramble(TestPlane<T>& p, const std::vector<int>& keepRows, int keepSamples, Rng& rng) {
    // Marks the bytes of the kept samples and randomizes the rest, padding included. Marking by
    // buffer offset makes this work for both pitch directions.
    std::vector<bool> keep(p.size(), false);
    for (int r : keepRows)
        for (int x = 0; x < keepSamples; ++x)
            for (size_t b = 0; b < sizeof(T); ++b)
                keep[p.Offset(r, x) + b] = true;
    for (size_t i = 0; i < p.size(); ++i)
        if (!keep[i])
            p.bytes()[i] = rng.Byte();
}

template <typename T>
void FillSamples(TestPlane<T>& p, Rng& rng, int maxValue) {
    // Fills the buffer from its lowest address, so padding gets values in the sample range as
    // well.
    T* s = reinterpret_cast<T*>(p.bytes());
    for (size_t i = 0; i < p.size() / sizeof(T); ++i)
        s[i] = T(rng.Below(uint32_t(maxValue) + 1));
}

// Runs the kernel and its scalar form on the same input for each width, layout and row range, then
// repeats the kernel after changing the input bytes it has no right to read. Equal output both
// times shows that it computes the formula and depends on nothing outside its stated span.
template <typename T>
void CheckTwoPlane(const TwoPlaneKernel<T>& k, const Layout* layouts, size_t layoutCount, int maxValue) {
    const int inRows = 8;
    // Covers the whole plane, an inner band, bands ending at the last row, an odd start with an
    // odd count, and an empty range that must write nothing.
    const struct { int f, c; } ranges[] = {{0, 8}, {2, 4}, {4, 4}, {6, 2}, {3, 3}, {0, 0}};
    // The seed depends only on the name, so a failing case meets the same data on the next run.
    Rng rng(0x5EED0000u + uint64_t(k.name[0]) * 131 + uint64_t(k.name[1]));
    for (int w : Widths()) {
        for (size_t li = 0; li < layoutCount; ++li) {
            const Layout& L = layouts[li];
            for (auto rg : ranges) {
                SCOPED_TRACE(std::string(k.name) + " w=" + std::to_string(w) + " src " + PitchName(L.srcPitch) + "+" +
                             std::to_string(L.srcOffset) + " dst " + PitchName(L.dstPitch) + "+" +
                             std::to_string(L.dstOffset) + " rows " + std::to_string(rg.f) + "," +
                             std::to_string(rg.c));
                const int outRows = k.halvesRows ? inRows / 2 : inRows;
                const int ow = k.outWidth(w);
                TestPlane<T> src(inRows, w, L.srcPitch, L.srcOffset, true);
                FillSamples(src, rng, maxValue);
                TestPlane<T> got(outRows, ow, L.dstPitch, L.dstOffset);
                TestPlane<T> want(outRows, ow, L.dstPitch, L.dstOffset);
                // Both outputs start from the same random bytes. Comparing whole buffers then also
                // catches writes to padding or to rows outside the range, since the scalar form
                // leaves those bytes as they were.
                rng.Fill(got.bytes(), got.size());
                std::memcpy(want.bytes(), got.bytes(), got.size());
                std::vector<uint8_t> initial(got.bytes(), got.bytes() + got.size());

                k.kernel(src.origin(), got.origin(), src.pitch(), got.pitch(), w, inRows, rg.f, rg.c);
                k.reference(src.origin(), want.origin(), src.pitch(), want.pitch(), w, inRows, rg.f, rg.c);
                ASSERT_EQ(0, std::memcmp(got.bytes(), want.bytes(), got.size()));
                ASSERT_TRUE(got.Intact());
                ASSERT_TRUE(src.Intact());

                // Bytes outside the rows and columns the kernel may read must not matter.
                Scramble(src, ReadRows(k.halvesRows, rg.f, rg.c), w, rng);
                // Puts back the starting bytes; otherwise the first run's results would hide a
                // sample the second run failed to write.
                std::memcpy(got.bytes(), initial.data(), got.size());
                k.kernel(src.origin(), got.origin(), src.pitch(), got.pitch(), w, inRows, rg.f, rg.c);
                ASSERT_EQ(0, std::memcmp(got.bytes(), want.bytes(), got.size()));
            }
        }
    }
}

// A scalar form (which takes no height) in the kernels' signature.
template <typename T, auto Ref>
void Scalar(const T* s, T* d, int32_t sp, int32_t dp, int32_t w, int32_t, int32_t f, int32_t c) {
    Ref(s, d, sp, dp, w, f, c);
}

TEST(ChromaResample, TwoPlaneKernelsMatchScalarForms) {
    namespace ref = zltest::ref;
    const TwoPlaneKernel<uint8_t> kernels[] = {
        {"H121", zl::DispatchResampleH121, Scalar<uint8_t, ref::H121>, false, Half},
        {"HV121", zl::DispatchResampleHV121, Scalar<uint8_t, ref::HV121>, true, Half},
        {"V121", zl::DispatchResampleV121, Scalar<uint8_t, ref::V121<uint8_t>>, true, Same},
        {"DecimateH", zl::DecimateH, Scalar<uint8_t, ref::Decimate>, false, Half},
        {"H4Tap", zl::DispatchUpsampleH4Tap, Scalar<uint8_t, ref::H4Tap>, false, Twice},
    };
    for (const auto& k : kernels)
        CheckTwoPlane(k, kLayouts8, std::size(kLayouts8), 255);

    const TwoPlaneKernel<uint16_t> v121w{"V121_16", zl::DispatchResampleV121_16,
                                         Scalar<uint16_t, ref::V121<uint16_t>>, true, Same};
    // This run keeps the samples within 10 bits and uses every layout.
    CheckTwoPlane(v121w, kLayouts16, std::size(kLayouts16), 1023);
    // exact for every 16-bit input, not only 10-bit samples
    CheckTwoPlane(v121w, kLayouts16, 2, 65535);
    // the bits above the 10-bit sample do not count
    const TwoPlaneKernel<uint16_t> v121m{"V121_10", zl::DispatchResampleV121_10, Scalar<uint16_t, zltest::RefV121>,
                                         true, Same};
    // Inputs span all 16 bits so that the upper six are populated; the scalar form used here is
    // the one from the YUV reference header.
    CheckTwoPlane(v121m, kLayouts16, std::size(kLayouts16), 65535);
}

// Checks a kernel that fills the odd rows of a plane from its even rows. maxValue bounds the
// random input and clampValue the expected output; they differ when the input is meant to exceed
// the sample range.
template <typename T>
void CheckInPlace(const char* name, void (*kernel)(T*, int32_t, int32_t, int32_t, int32_t, int32_t), int maxValue,
                  int clampValue, const Layout* layouts, size_t layoutCount) {
    // Here n counts even rows, so the plane has 2n rows, and f and c select odd rows. The ranges
    // touch the top and bottom edges, where taps are held, and include planes of one and two even
    // rows and an empty range.
    const struct { int n, f, c; } ranges[] = {{6, 0, 6}, {6, 0, 1}, {6, 2, 2}, {6, 4, 2}, {6, 5, 1},
                                              {6, 1, 3}, {1, 0, 1}, {2, 0, 2}, {6, 3, 0}};
    Rng rng(0xB1A5u + uint64_t(maxValue));
    for (int w : Widths()) {
        for (size_t li = 0; li < layoutCount; ++li) {
            const Layout& L = layouts[li];
            for (auto rg : ranges) {
                SCOPED_TRACE(std::string(name) + " w=" + std::to_string(w) + " " + PitchName(L.dstPitch) + "+" +
                             std::to_string(L.dstOffset) + " n=" + std::to_string(rg.n) + " rows " +
                             std::to_string(rg.f) + "," + std::to_string(rg.c));
                TestPlane<T> got(2 * rg.n, w, L.dstPitch, L.dstOffset);
                TestPlane<T> want(2 * rg.n, w, L.dstPitch, L.dstOffset);
                // Odd rows receive random data too, and the copy below makes both planes start
                // alike. The full comparison thus also proves that even rows and unselected odd
                // rows keep their contents.
                FillSamples(got, rng, maxValue);
                std::memcpy(want.bytes(), got.bytes(), got.size());
                kernel(got.origin(), got.pitch(), w, rg.n, rg.f, rg.c);
                zltest::ref::V4Tap(want.origin(), want.pitch(), w, rg.n, rg.f, rg.c, clampValue);
                ASSERT_EQ(0, std::memcmp(got.bytes(), want.bytes(), got.size()));
                ASSERT_TRUE(got.Intact());

                // Only the even rows of the stated span may be read.
                std::vector<int> keep;
                // Odd row i reads even rows i - 1 to i + 2, held to the plane. For n = 6, f = 2
                // and c = 2 that is k = 1 to 5, or plane rows 2 to 10. An empty range keeps
                // nothing.
                if (rg.c > 0)
                    for (int k = std::max(rg.f - 1, 0); k <= std::min(rg.f + rg.c + 1, rg.n - 1); ++k)
                        keep.push_back(2 * k);
                // This also destroys the odd rows written by the first run, so the second must
                // produce them afresh.
                Scramble(got, keep, w, rng);
                kernel(got.origin(), got.pitch(), w, rg.n, rg.f, rg.c);
                // Only the selected odd rows are compared, and only w samples of each, because the
                // scrambling changed everything else outside the kept rows.
                for (int i = rg.f; i < rg.f + rg.c; ++i)
                    ASSERT_EQ(0, std::memcmp(got.origin() + ptrdiff_t(2 * i + 1) * got.pitch(),
                                             want.origin() + ptrdiff_t(2 * i + 1) * want.pitch(), w * sizeof(T)));
            }
        }
    }
}

TEST(ChromaResample, VerticalUpsamplersMatchScalarForms) {
    // At these ranges input and output share the same upper limit.
    CheckInPlace<uint8_t>("V4Tap", zl::DispatchUpsampleV4Tap, 255, 255, kLayouts8, std::size(kLayouts8));
    CheckInPlace<uint16_t>("V4Tap16", zl::DispatchUpsampleV4Tap16, 1023, 1023, kLayouts16, std::size(kLayouts16));
    // 32-bit arithmetic: any 16-bit input gives the formula's value
    CheckInPlace<uint16_t>("V4Tap16 wide", zl::DispatchUpsampleV4Tap16, 65535, 1023, kLayouts16, 2);
}

// ---- the worked values ------------------------------------------------------

std::vector<uint8_t> H4TapRow(std::vector<uint8_t> in) {
    // Upsamples one row at tight pitches. The output is twice as long as the input and starts as
    // 0xEE, so an unwritten sample stands out unless that is its expected value.
    std::vector<uint8_t> out(in.size() * 2, 0xEE);
    zl::DispatchUpsampleH4Tap(in.data(), out.data(), int32_t(in.size()), int32_t(out.size()), int32_t(in.size()), 1,
                              0, 1);
    return out;
}

TEST(ChromaResample, HorizontalUpsamplerValues) {
    // With a single sample all four taps hold to it: (16 * 77 + 8) >> 4 = 77.
    EXPECT_EQ(H4TapRow({77}), (std::vector<uint8_t>{77, 77}));
    // 9 * 510 + 8 = 4598 >> 4 = 287 between the two 255s, stored as 255
    EXPECT_EQ(H4TapRow({0, 255, 255, 0})[3], 255);
    // -32 between the two zeros, stored as 0
    EXPECT_EQ(H4TapRow({255, 0, 0, 255})[3], 0);
    std::vector<uint8_t> in = {10, 200, 30, 90, 61};
    auto out = H4TapRow(in);
    // Both taps to the right of the last sample hold to 61, which turns 9 * (61 + 61) - 90 - 61
    // into 17 * 61 - 90; the stored value is 955 >> 4 = 59.
    EXPECT_EQ(out[9], uint8_t((17 * 61 - 90 + 8) >> 4));
    // The left tap holds to the first sample, 10: (1890 - 40 + 8) >> 4 = 116.
    EXPECT_EQ(out[1], uint8_t(zltest::ref::ClampTo((9 * (10 + 200) - 10 - 30 + 8) >> 4, 255)));
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(out[2 * i], in[i]);
}

// The missing row above counts as row 0, giving (100 + 200 + 0 + 2) >> 2 = 75. The combined filter
// then sees a constant row of 75 and leaves it alone. Only output row 0 is checked.
TEST(ChromaResample, VerticalHalvingUsesRowZeroAboveTheFirstRow) {
    for (int w : {8, 64, 70}) {
        std::vector<uint8_t> in(size_t(w) * 4, 0);
        std::fill(in.begin(), in.begin() + w, 100); // row 0 all 100, row 1 all 0
        std::vector<uint8_t> v(size_t(w) * 2, 0), hv(size_t(w), 0);
        zl::DispatchResampleV121(in.data(), v.data(), w, w, w, 4, 0, 4);
        zl::DispatchResampleHV121(in.data(), hv.data(), w, w / 2, w, 4, 0, 4);
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(v[size_t(x)], 75);
        for (int k = 0; k < w / 2; ++k)
            ASSERT_EQ(hv[size_t(k)], 75);
    }
}

// The vertical step gives (2 * 1 + 2) >> 2 = 1 and the horizontal step gives 1 again, whereas one
// rounding would give (4 + 8) >> 4 = 0. Even positions are used because each falls within the span
// of just one output sample.
TEST(ChromaResample, TwoRoundingsOfTheCombinedHalving) {
    // A lone 1 at an even row and column gives 1, not the 0 of one 3x3 kernel.
    const int w = 64, h = 8;
    for (int y : {0, 2}) {
        for (int k : {0, 5, 16, 31}) {
            // The fill of 9 is neither expected value, so an output sample that was never written
            // fails the test.
            std::vector<uint8_t> in(size_t(w) * h, 0), out(size_t(w / 2) * (h / 2), 9);
            in[size_t(2 * y) * w + size_t(2 * k)] = 1;
            zl::DispatchResampleHV121(in.data(), out.data(), w, w / 2, w, h, 0, h);
            for (int yy = 0; yy < h / 2; ++yy)
                for (int kk = 0; kk < w / 2; ++kk)
                    ASSERT_EQ(out[size_t(yy) * (w / 2) + size_t(kk)], (yy == y && kk == k) ? 1 : 0);
        }
    }
}

TEST(ChromaResample, HorizontalHalvingHoldsTheFirstColumn) {
    std::vector<uint8_t> in(64, 0);
    in[0] = 4; // S[-1] is S[0]: (4 + 8 + 0 + 2) >> 2 = 3
    std::vector<uint8_t> h(32), hv(32);
    zl::DispatchResampleH121(in.data(), h.data(), 64, 32, 64, 1, 0, 1);
    EXPECT_EQ(h[0], 3);
    std::vector<uint8_t> in2(128, 0);
    // (4 + 8 + 4 + 2) >> 2 = 4 from the vertical step, after which the held first column gives 3
    // as in the case above.
    in2[0] = in2[64] = 4; // rows 0 and 1 alike: V[0] = 4
    zl::DispatchResampleHV121(in2.data(), hv.data(), 64, 32, 64, 2, 0, 2);
    EXPECT_EQ(hv[0], 3);
}

// The weights add up to 4 or 16, so a constant v gives (4v + 2) >> 2 or (16v + 8) >> 4, both equal
// to v. The extremes 0 and 255 also show that no intermediate sum wraps or saturates.
TEST(ChromaResample, ConstantPlanesStayConstant) {
    const int w = 70, h = 8;
    for (int v : {0, 1, 128, 254, 255}) {
        // The outputs start as 7, which is none of the tested values, so the first kernel to use a
        // buffer cannot pass on leftover data.
        std::vector<uint8_t> in(size_t(w) * h, uint8_t(v)), half(size_t(w) * h, 7), twice(size_t(2 * w) * h, 7);
        // Looks at the first n bytes only, because the halving kernels fill just part of the
        // shared buffer; the tight output pitches leave no gaps in that part.
        auto all = [&](const std::vector<uint8_t>& b, size_t n) {
            return std::all_of(b.begin(), b.begin() + ptrdiff_t(n), [&](uint8_t x) { return x == v; });
        };
        zl::DispatchResampleH121(in.data(), half.data(), w, w / 2, w, h, 0, h);
        EXPECT_TRUE(all(half, size_t(w / 2) * h));
        zl::DispatchResampleHV121(in.data(), half.data(), w, w / 2, w, h, 0, h);
        EXPECT_TRUE(all(half, size_t(w / 2) * h / 2));
        zl::DispatchResampleV121(in.data(), half.data(), w, w, w, h, 0, h);
        EXPECT_TRUE(all(half, size_t(w) * h / 2));
        zl::DecimateH(in.data(), half.data(), w, w / 2, w, h, 0, h);
        EXPECT_TRUE(all(half, size_t(w / 2) * h));
        zl::DispatchUpsampleH4Tap(in.data(), twice.data(), w, 2 * w, w, h, 0, h);
        EXPECT_TRUE(all(twice, size_t(2 * w) * h));
        std::vector<uint8_t> plane(size_t(w) * h, uint8_t(v));
        // Takes h / 2 even rows and writes the odd rows between them, in a plane that already
        // holds v throughout.
        zl::DispatchUpsampleV4Tap(plane.data(), w, w, h / 2, 0, h / 2);
        EXPECT_TRUE(all(plane, plane.size()));
    }
    std::vector<uint16_t> in16(size_t(w) * h, 1023), out16(size_t(w) * h / 2, 0);
    zl::DispatchResampleV121_16(in16.data(), out16.data(), w, w, w, h, 0, h);
    EXPECT_TRUE(std::all_of(out16.begin(), out16.end(), [](uint16_t x) { return x == 1023; }));
}

// Drives the filter beyond both ends of the 10-bit range, then reduces it to a single input row
// where every tap is the same sample.
TEST(ChromaResample, VerticalUpsamplerEdgeRows) {
    const int w = 40;
    // even rows 0, 1023, 1023, 0: 1151 between the two 1023 rows, stored as 1023
    std::vector<uint16_t> p(size_t(w) * 8, 0);
    for (int x = 0; x < w; ++x)
        p[size_t(2) * w + x] = p[size_t(4) * w + x] = 1023;
    zl::DispatchUpsampleV4Tap16(p.data(), w, w, 4, 0, 4);
    for (int x = 0; x < w; ++x) {
        ASSERT_EQ(p[size_t(3) * w + x], 1023);
        // last odd row: (17 * R(n-1) - R(n-2) + 8) >> 4 = (0 - 1023 + 8) >> 4 < 0
        ASSERT_EQ(p[size_t(7) * w + x], 0);
    }
    // one input row: the odd row repeats it
    std::vector<uint8_t> one(size_t(w) * 2, 0);
    // The largest value is 39 * 6 = 234, so the ramp fits in a byte and differs in every column,
    // which would expose a sideways shift.
    for (int x = 0; x < w; ++x)
        one[size_t(x)] = uint8_t(x * 6);
    zl::DispatchUpsampleV4Tap(one.data(), w, w, 1, 0, 1);
    EXPECT_EQ(0, std::memcmp(one.data(), one.data() + w, size_t(w)));
}

} // namespace
