/*
 * Converts packed 4:4:4 words holding 10-bit U, Y and V into separate 16-bit planes and back, one
 * row at a time. A row runs in three stages: single pixels up to a 16-byte boundary of the host
 * row, then 8 pixels per step, then single pixels again. The stages share one index, so no pixel
 * is repeated or skipped. The frontend class picks the chroma or luma-only templates at compile
 * time, while the free row functions pick by testing u and v.
 */
#include "imgproc/TImgProcFrontend_V410.h"
#include <emmintrin.h>
#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zl {
namespace v410 {
namespace {

// OR mask for a grey pixel: 512 in both chroma fields and zeros where Y goes.
constexpr uint32_t kNeutralChroma = (512u << 2) | (512u << 22);

inline __m128i LoadU(const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreU(void* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

template <bool LumaOnly>
inline void SplitPixel(const uint8_t* host, int32_t x, uint16_t* y, uint16_t* u, uint16_t* v) {
    uint32_t w;
    std::memcpy(&w, host + 4 * x, 4);
    y[x] = uint16_t((w >> 12) & 1023);
    if constexpr (!LumaOnly) {
        u[x] = uint16_t((w >> 2) & 1023);
        // V fills the top ten bits, so the shift alone isolates it; the two lowest bits of the
        // word are ignored.
        v[x] = uint16_t(w >> 22);
    }
}

template <bool LumaOnly>
inline void JoinPixel(uint8_t* host, int32_t x, const uint16_t* y, const uint16_t* u, const uint16_t* v) {
    // Samples must not exceed 1023, as nothing masks them: y = 1024 would set bit 22, the lowest
    // bit of V.
    uint32_t w;
    if constexpr (LumaOnly)
        w = kNeutralChroma | uint32_t(y[x]) << 12;
    else
        w = uint32_t(u[x]) << 2 | uint32_t(y[x]) << 12 | uint32_t(v[x]) << 22;
    std::memcpy(host + 4 * x, &w, 4);
}

// Pixels before the vector part: all of a row of at most 8 pixels, else those
// up to the host row's first 16-byte boundary.
inline int32_t HeadPixels(const uint8_t* host, int32_t width) {
    // A zero or negative width also passes through here, and then none of the row loops run.
    if (width <= 8)
        return width;
    // Gives at most 3 pixels. A host address that is not a multiple of 4 can't reach the boundary
    // this way, which the unaligned loads and stores tolerate.
    return std::min(int32_t(((0 - reinterpret_cast<uintptr_t>(host)) & 15) / 4), width);
}

template <bool LumaOnly>
void SplitRowT(const uint8_t* host, int32_t width, uint16_t* y, uint16_t* u, uint16_t* v) {
    const __m128i m = _mm_set1_epi32(1023);
    int32_t x = 0;
    for (const int32_t head = HeadPixels(host, width); x < head; ++x)
        SplitPixel<LumaOnly>(host, x, y, u, v);
    for (; x + 8 <= width; x += 8) {
        __m128i a = LoadU(host + 4 * x), b = LoadU(host + 4 * x + 16);
        // The pack saturates to signed 16 bits, which can't alter values masked to 1023, and puts
        // a's four pixels before b's.
        StoreU(y + x, _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 12), m), _mm_and_si128(_mm_srli_epi32(b, 12), m)));
        if constexpr (!LumaOnly) {
            StoreU(u + x, _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, 2), m), _mm_and_si128(_mm_srli_epi32(b, 2), m)));
            StoreU(v + x, _mm_packs_epi32(_mm_srli_epi32(a, 22), _mm_srli_epi32(b, 22)));
        }
    }
    for (; x < width; ++x)
        SplitPixel<LumaOnly>(host, x, y, u, v);
}

template <bool LumaOnly>
void JoinRowT(uint8_t* host, int32_t width, const uint16_t* y, const uint16_t* u, const uint16_t* v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i neutral = _mm_set1_epi32(int(kNeutralChroma));
    int32_t x = 0;
    for (const int32_t head = HeadPixels(host, width); x < head; ++x)
        JoinPixel<LumaOnly>(host, x, y, u, v);
    for (; x + 8 <= width; x += 8) {
        __m128i vy = LoadU(y + x);
        // For y = 940 the widened lane becomes 940 << 12 = 3850240, clear of U below and V above.
        __m128i lo = _mm_slli_epi32(_mm_unpacklo_epi16(vy, zero), 12);
        __m128i hi = _mm_slli_epi32(_mm_unpackhi_epi16(vy, zero), 12);
        if constexpr (LumaOnly) {
            lo = _mm_or_si128(lo, neutral);
            hi = _mm_or_si128(hi, neutral);
        } else {
            // Chroma is loaded only in this branch because u and v are null in the luma-only form.
            __m128i vu = LoadU(u + x), vv = LoadU(v + x);
            lo = _mm_or_si128(lo, _mm_or_si128(_mm_slli_epi32(_mm_unpacklo_epi16(vu, zero), 2),
                                               _mm_slli_epi32(_mm_unpacklo_epi16(vv, zero), 22)));
            hi = _mm_or_si128(hi, _mm_or_si128(_mm_slli_epi32(_mm_unpackhi_epi16(vu, zero), 2),
                                               _mm_slli_epi32(_mm_unpackhi_epi16(vv, zero), 22)));
        }
        StoreU(host + 4 * x, lo);
        StoreU(host + 4 * x + 16, hi);
    }
    for (; x < width; ++x)
        JoinPixel<LumaOnly>(host, x, y, u, v);
}

inline uint16_t* RowOf(const PlaneRef& p, int32_t r) {
    // Rows are found by byte offset from row 0, so a negative stride steps to lower addresses.
    return reinterpret_cast<uint16_t*>(p.data + ptrdiff_t(r) * p.stride);
}

} // namespace

void SplitRow(const uint8_t* host, int32_t width, uint16_t* y, uint16_t* u, uint16_t* v) {
    // Both chroma pointers must be set for the chroma form; with either one missing, neither plane
    // is written.
    if (u && v)
        SplitRowT<false>(host, width, y, u, v);
    else
        SplitRowT<true>(host, width, y, nullptr, nullptr);
}

void JoinRow(uint8_t* host, int32_t width, const uint16_t* y, const uint16_t* u, const uint16_t* v) {
    // Missing chroma is not an error: the row is written as grey, with 512 in both chroma fields.
    if (u && v)
        JoinRowT<false>(host, width, y, u, v);
    else
        JoinRowT<true>(host, width, y, nullptr, nullptr);
}

} // namespace v410

template <bool LumaOnly>
void TImgProcFrontend_V410<LumaOnly>::ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                                                 const PlaneRef internalPlanes[4]) const {
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* h = hostPlanes[0].data + ptrdiff_t(r) * hostPlanes[0].stride;
        // The luma-only branch never forms row pointers for internal planes 1 and 2.
        if constexpr (LumaOnly)
            v410::SplitRowT<true>(h, width, v410::RowOf(internalPlanes[0], r), nullptr, nullptr);
        else
            v410::SplitRowT<false>(h, width, v410::RowOf(internalPlanes[0], r), v410::RowOf(internalPlanes[1], r),
                                   v410::RowOf(internalPlanes[2], r));
    }
}

template <bool LumaOnly>
void TImgProcFrontend_V410<LumaOnly>::FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                                                   const PlaneRef internalPlanes[4]) const {
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* h = hostPlanes[0].data + ptrdiff_t(r) * hostPlanes[0].stride;
        if constexpr (LumaOnly)
            v410::JoinRowT<true>(h, width, v410::RowOf(internalPlanes[0], r), nullptr, nullptr);
        else
            v410::JoinRowT<false>(h, width, v410::RowOf(internalPlanes[0], r), v410::RowOf(internalPlanes[1], r),
                                  v410::RowOf(internalPlanes[2], r));
    }
}

// The extern template declarations in the header rely on these two for their code.
template class TImgProcFrontend_V410<false>;
template class TImgProcFrontend_V410<true>;

} // namespace zl
