/*
 * Converts rows of four-float pixels to integer difference planes and back with SSE2. Encoding
 * clamps and quantises single pixels, transposes them into component vectors and subtracts G from
 * B and R modulo the coded range; decoding adds G back, scales to float and interleaves again.
 * Both directions take eight pixels at a time and finish the row with a scalar loop that uses the
 * same arithmetic, so a pixel's result does not depend on which loop handles it. Rows are
 * independent of one another.
 */
#include "imgproc/TImgProcFrontendFloat4.h"

#include <emmintrin.h>

namespace zl {

namespace {

// The offset is formed in intptr_t, so on 64-bit targets a tall image with a large stride does not
// overflow 32 bits.
inline uint16_t* Row16(const PlaneRef& p, int32_t r) {
    return reinterpret_cast<uint16_t*>(p.data + intptr_t(r) * p.stride);
}

// One pixel, four components: min(v, 1) (a NaN takes the 1), anything not
// above 0 gives 0, else v * scale rounded to single and truncated.
inline __m128i Quantise(const uint8_t* pixel, __m128 scale) {
    // Unaligned load, because the constructor asks for a pointer alignment of 4, not 16.
    const __m128 v = _mm_loadu_ps(reinterpret_cast<const float*>(pixel));
    // The operand order matters: min returns its second operand for a NaN. Swapped, the NaN would
    // pass the min and end as 0 in the max.
    const __m128 c = _mm_max_ps(_mm_min_ps(v, _mm_set1_ps(1.0f)), _mm_setzero_ps());
    // With 10 coded bits, 0.5 becomes 511.5 and then 511, while 1.0 becomes 1023.
    return _mm_cvttps_epi32(_mm_mul_ps(c, scale));
}

// Four quantised pixels into one lane-per-pixel vector per component.
inline void Transpose(__m128i q0, __m128i q1, __m128i q2, __m128i q3, __m128i& b, __m128i& g, __m128i& r,
                      __m128i& a) {
    // The low unpacks gather B and G, the high ones R and A: t0 is B0 B1 G0 G1 and t1 is B2 B3 G2
    // G3, so their low halves join to B0 B1 B2 B3.
    const __m128i t0 = _mm_unpacklo_epi32(q0, q1);
    const __m128i t1 = _mm_unpacklo_epi32(q2, q3);
    const __m128i t2 = _mm_unpackhi_epi32(q0, q1);
    const __m128i t3 = _mm_unpackhi_epi32(q2, q3);
    b = _mm_unpacklo_epi64(t0, t1);
    g = _mm_unpackhi_epi64(t0, t1);
    r = _mm_unpacklo_epi64(t2, t3);
    a = _mm_unpackhi_epi64(t2, t3);
}

// Four pixels from lane-per-pixel component vectors, stored B, G, R, A.
inline void StorePixels(uint8_t* dst, __m128 b, __m128 g, __m128 r, __m128 a) {
    const __m128 t0 = _mm_unpacklo_ps(b, g);
    const __m128 t1 = _mm_unpacklo_ps(r, a);
    const __m128 t2 = _mm_unpackhi_ps(b, g);
    const __m128 t3 = _mm_unpackhi_ps(r, a);
    float* d = reinterpret_cast<float*>(dst);
    _mm_storeu_ps(d + 0, _mm_movelh_ps(t0, t1));
    // movehl puts the high half of its second operand first, so t0 comes second here to keep B and
    // G ahead of R and A.
    _mm_storeu_ps(d + 4, _mm_movehl_ps(t1, t0));
    _mm_storeu_ps(d + 8, _mm_movelh_ps(t2, t3));
    _mm_storeu_ps(d + 12, _mm_movehl_ps(t3, t2));
}

// Interleaving with zero widens unsigned 16-bit samples to 32 bits; high selects lanes 4 to 7
// instead of 0 to 3.
inline __m128 ToFloat(__m128i v16, bool high, __m128 reciprocal) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v32 = high ? _mm_unpackhi_epi16(v16, zero) : _mm_unpacklo_epi16(v16, zero);
    return _mm_mul_ps(_mm_cvtepi32_ps(v32), reciprocal);
}

} // namespace

template <int Planes, int CodedBits>
void TImgProcFrontendFloat4<Planes, CodedBits>::ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                                                          const PlaneRef internalPlanes[4]) const {
    if (width <= 0 || rows <= 0)
        return;
    const __m128 scale = _mm_set1_ps(kScale);
    const __m128i mask = _mm_set1_epi16(short(kMask));
    // Width rounded down to a multiple of 8: 21 pixels give 16 in the vector loop and 5 in the
    // scalar one.
    const int32_t bulk = width & ~7;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* src = hostPlanes[0].data + intptr_t(y) * hostPlanes[0].stride;
        uint16_t* d0 = Row16(internalPlanes[0], y);
        uint16_t* d1 = Row16(internalPlanes[1], y);
        uint16_t* d2 = Row16(internalPlanes[2], y);
        uint16_t* d3 = Planes == 4 ? Row16(internalPlanes[3], y) : nullptr;
        for (int32_t x = 0; x < bulk; x += 8) {
            const uint8_t* p = src + 16 * x;
            __m128i b0, g0, r0, a0, b1, g1, r1, a1;
            Transpose(Quantise(p, scale), Quantise(p + 16, scale), Quantise(p + 32, scale), Quantise(p + 48, scale),
                      b0, g0, r0, a0);
            Transpose(Quantise(p + 64, scale), Quantise(p + 80, scale), Quantise(p + 96, scale),
                      Quantise(p + 112, scale), b1, g1, r1, a1);
            // The pack saturates at 32767, which is never reached because the largest quantised
            // value is 16383 at 14 bits.
            const __m128i g = _mm_packs_epi32(g0, g1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d1 + x), g);
            // Differences wrap modulo the coded range, so no sign bit is needed. At 10 bits, B 100
            // and G 300 give -200, stored as 824; decoding computes 824 + 300 = 1124, masked to
            // 100.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d0 + x),
                             _mm_and_si128(_mm_sub_epi16(_mm_packs_epi32(b0, b1), g), mask));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d2 + x),
                             _mm_and_si128(_mm_sub_epi16(_mm_packs_epi32(r0, r1), g), mask));
            if constexpr (Planes == 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d3 + x), _mm_packs_epi32(a0, a1));
        }
        for (int32_t x = bulk; x < width; ++x) {
            alignas(16) int32_t q[4];
            // Quantise reads exactly one 16-byte pixel, so the tail does not read past the row.
            // The aligned store is why q has alignas(16).
            _mm_store_si128(reinterpret_cast<__m128i*>(q), Quantise(src + 16 * x, scale));
            d1[x] = uint16_t(q[1]);
            d0[x] = uint16_t((q[0] - q[1]) & kMask);
            d2[x] = uint16_t((q[2] - q[1]) & kMask);
            if constexpr (Planes == 4)
                d3[x] = uint16_t(q[3]);
        }
    }
}

template <int Planes, int CodedBits>
void TImgProcFrontendFloat4<Planes, CodedBits>::FromInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                            int32_t rows, const PlaneRef internalPlanes[4]) const {
    if (width <= 0 || rows <= 0)
        return;
    const __m128 reciprocal = _mm_set1_ps(kReciprocal);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i mask = _mm_set1_epi16(short(kMask));
    const int32_t bulk = width & ~7;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* dst = hostPlanes[0].data + intptr_t(y) * hostPlanes[0].stride;
        const uint16_t* s0 = Row16(internalPlanes[0], y);
        const uint16_t* s1 = Row16(internalPlanes[1], y);
        const uint16_t* s2 = Row16(internalPlanes[2], y);
        const uint16_t* s3 = Planes == 4 ? Row16(internalPlanes[3], y) : nullptr;
        for (int32_t x = 0; x < bulk; x += 8) {
            const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + x));
            // The 16-bit sum may wrap, but 65536 is a multiple of the coded range, so the masked
            // result is still right.
            const __m128i b =
                _mm_and_si128(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + x)), g), mask);
            const __m128i r =
                _mm_and_si128(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s2 + x)), g), mask);
            __m128i a = _mm_setzero_si128();
            if constexpr (Planes == 4)
                a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s3 + x));
            // Eight samples become two stores of four pixels, 64 bytes apart.
            for (int half = 0; half < 2; ++half) {
                const bool high = half != 0;
                // Without an alpha plane the fourth float is a constant 1.0, and internalPlanes[3]
                // is not read.
                const __m128 fa = Planes == 4 ? ToFloat(a, high, reciprocal) : one;
                StorePixels(dst + 16 * x + 64 * half, ToFloat(b, high, reciprocal), ToFloat(g, high, reciprocal),
                            ToFloat(r, high, reciprocal), fa);
            }
        }
        for (int32_t x = bulk; x < width; ++x) {
            const uint32_t g = s1[x];
            const uint32_t b = (s0[x] + g) & kMask;
            const uint32_t r = (s2[x] + g) & kMask;
            float* d = reinterpret_cast<float*>(dst + 16 * x);
            // Multiplies by the reciprocal as the vector loop does; a division could round
            // differently.
            d[0] = float(b) * kReciprocal;
            d[1] = float(g) * kReciprocal;
            d[2] = float(r) * kReciprocal;
            d[3] = Planes == 4 ? float(s3[x]) * kReciprocal : 1.0f;
        }
    }
}

template class TImgProcFrontendFloat4<3, 10>;
template class TImgProcFrontendFloat4<3, 12>;
template class TImgProcFrontendFloat4<3, 14>;
template class TImgProcFrontendFloat4<4, 10>;
template class TImgProcFrontendFloat4<4, 12>;
template class TImgProcFrontendFloat4<4, 14>;

} // namespace zl
