/*
 * Filters 10-bit chroma vertically, eight samples at a time in SSE2, with a scalar loop for the
 * last width % 8 samples. The entry points reject empty work and choose a template variant once
 * per call, so the inner loops never test alignment. Upsampling works in place: it reads even rows
 * and writes odd ones, so separate row ranges do not disturb each other once the even rows are
 * filled.
 */
#include "imgproc/TImgProcConverter16Kernels.h"
#include <emmintrin.h>
#include <algorithm>
#include <cstddef>

namespace zl::resample16 {
namespace {

constexpr int kMask10 = 1023;

template <bool A>
inline __m128i Load(const uint16_t* p) {
    if constexpr (A)
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    else
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

template <bool A>
inline void Store(uint16_t* p, __m128i v) {
    if constexpr (A)
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// The pitch counts samples, so a multiple of 8 is a multiple of 16 bytes. As x also moves in steps
// of 8, one aligned row start then makes every vector access aligned.
inline bool Aligned(const void* p, int32_t pitch) {
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0 && (pitch & 7) == 0;
}

template <bool AIn, bool AOut>
void ResampleV121Rows(const uint16_t* src, uint16_t* dst, ptrdiff_t sp, ptrdiff_t dp, int32_t w, int32_t y0,
                      int32_t y1) {
    const __m128i mask = _mm_set1_epi16(kMask10);
    const __m128i two = _mm_set1_epi16(2);
    for (int32_t y = y0; y < y1; ++y) {
        // Output row 0 has no row above it and uses input row 0 twice, which gives (3 * row 0 +
        // row 1 + 2) >> 2.
        const uint16_t* a = src + ptrdiff_t(std::max(2 * y - 1, 0)) * sp;
        const uint16_t* b = src + ptrdiff_t(2 * y) * sp;
        const uint16_t* c = b + sp;
        uint16_t* d = dst + ptrdiff_t(y) * dp;
        int32_t x = 0;
        for (; x + 8 <= w; x += 8) {
            __m128i va = _mm_and_si128(Load<AIn>(a + x), mask);
            __m128i vb = _mm_and_si128(Load<AIn>(b + x), mask);
            __m128i vc = _mm_and_si128(Load<AIn>(c + x), mask);
            // The masked sum is at most 4 * 1023 + 2 = 4094, so 16-bit lanes cannot overflow.
            __m128i s = _mm_add_epi16(_mm_add_epi16(va, vc), _mm_add_epi16(_mm_add_epi16(vb, vb), two));
            Store<AOut>(d + x, _mm_srli_epi16(s, 2));
        }
        for (; x < w; ++x)
            d[x] = uint16_t(((a[x] & kMask10) + 2 * (b[x] & kMask10) + (c[x] & kMask10) + 2) >> 2);
    }
}

// The weights sum to 16, so a flat 100 stays (1800 - 200 + 8) >> 4 = 100. The negative outer taps
// can overshoot: 0, 1023, 1023, 0 gives 1151, hence the clamp.
inline int32_t Tap4(int32_t r0, int32_t r1, int32_t r2, int32_t r3) {
    int32_t v = (9 * (r1 + r2) - r0 - r3 + 8) >> 4;
    return std::clamp(v, 0, kMask10);
}

// Same sum as Tap4 but left unclamped for the caller. The factor 9 is formed as 8 * s + s because
// SSE2 has no 32-bit low multiply.
inline __m128i Tap4Lanes(__m128i r0, __m128i r1, __m128i r2, __m128i r3) {
    __m128i s = _mm_add_epi32(r1, r2);
    s = _mm_add_epi32(_mm_slli_epi32(s, 3), s);
    s = _mm_sub_epi32(s, _mm_add_epi32(r0, r3));
    return _mm_srai_epi32(_mm_add_epi32(s, _mm_set1_epi32(8)), 4);
}

template <bool A>
void UpsampleV4TapRows(uint16_t* plane, ptrdiff_t pitch, int32_t w, int32_t n, int32_t i0, int32_t i1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i maxv = _mm_set1_epi16(kMask10);
    // Holding k in range repeats the edge rows: with n = 4, i = 3 reads rows 4, 6, 6, 6 and writes
    // row 7.
    auto even = [&](int32_t k) { return plane + ptrdiff_t(2 * std::clamp(k, 0, n - 1)) * pitch; };
    for (int32_t i = i0; i < i1; ++i) {
        const uint16_t* r0 = even(i - 1);
        const uint16_t* r1 = even(i);
        const uint16_t* r2 = even(i + 1);
        const uint16_t* r3 = even(i + 2);
        uint16_t* d = plane + ptrdiff_t(2 * i + 1) * pitch;
        int32_t x = 0;
        for (; x + 8 <= w; x += 8) {
            // The words are not masked here, so they are zero-extended to 32 bits, where 9 * (b +
            // c) fits for any 16-bit input.
            __m128i a = Load<A>(r0 + x), b = Load<A>(r1 + x), c = Load<A>(r2 + x), e = Load<A>(r3 + x);
            __m128i lo = Tap4Lanes(_mm_unpacklo_epi16(a, zero), _mm_unpacklo_epi16(b, zero),
                                   _mm_unpacklo_epi16(c, zero), _mm_unpacklo_epi16(e, zero));
            __m128i hi = Tap4Lanes(_mm_unpackhi_epi16(a, zero), _mm_unpackhi_epi16(b, zero),
                                   _mm_unpackhi_epi16(c, zero), _mm_unpackhi_epi16(e, zero));
            // signed saturation keeps the order, so clamping after packing is exact
            __m128i v = _mm_packs_epi32(lo, hi);
            v = _mm_min_epi16(_mm_max_epi16(v, zero), maxv);
            Store<A>(d + x, v);
        }
        for (; x < w; ++x)
            d[x] = uint16_t(Tap4(r0[x], r1[x], r2[x], r3[x]));
    }
}

} // namespace

void ResampleV121(const uint16_t* src, uint16_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
                  int32_t, int32_t firstRow, int32_t rowCount) {
    if (width <= 0 || rowCount <= 0)
        return;
    // Rows 16 to 31 of the input give output rows 8..15, which read input rows 15..31.
    const int32_t y0 = firstRow / 2, y1 = (firstRow + rowCount) / 2;
    const bool ai = Aligned(src, srcPitch), ao = Aligned(dst, dstPitch);
    if (ai && ao)
        ResampleV121Rows<true, true>(src, dst, srcPitch, dstPitch, width, y0, y1);
    else if (ai)
        ResampleV121Rows<true, false>(src, dst, srcPitch, dstPitch, width, y0, y1);
    else if (ao)
        ResampleV121Rows<false, true>(src, dst, srcPitch, dstPitch, width, y0, y1);
    else
        ResampleV121Rows<false, false>(src, dst, srcPitch, dstPitch, width, y0, y1);
}

void UpsampleV4Tap(uint16_t* plane, int32_t pitch, int32_t width, int32_t evenRows, int32_t firstRow,
                   int32_t rowCount) {
    // Without an even row the clamp in UpsampleV4TapRows would get an upper bound of -1, below its
    // lower bound.
    if (width <= 0 || rowCount <= 0 || evenRows <= 0)
        return;
    if (Aligned(plane, pitch))
        UpsampleV4TapRows<true>(plane, pitch, width, evenRows, firstRow, firstRow + rowCount);
    else
        UpsampleV4TapRows<false>(plane, pitch, width, evenRows, firstRow, firstRow + rowCount);
}

} // namespace zl::resample16
