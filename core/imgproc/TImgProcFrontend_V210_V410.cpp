/*
 * Converts rows between packed 10-bit YUV words and separate 16-bit Y, U and V planes, in 4:2:2
 * groups of 6 pixels or with one 4:4:4 pixel per word. ToInternal and FromInternal walk the rows
 * by stride and call the row templates directly, since the class fixes format and chroma at
 * compile time. The free SplitRow and JoinRow reach the same templates through a run-time test of
 * the chroma pointers. Splitting masks fields out of the words; joining ORs samples in, so they
 * must already lie in 0 to 1023.
 */
#include "imgproc/TImgProcFrontend_V210_V410.h"
#include <emmintrin.h>
#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zl {
namespace {
// The public row kernels: the luma-only form where u and v are null.
template <auto WithChroma, auto LumaOnly, class Host, class Samples>
void RowEntry(Host host, int32_t width, Samples y, Samples u, Samples v) {
    // One null chroma pointer is enough to choose the luma-only form; a split then leaves the
    // other chroma plane unwritten.
    if (u && v)
        WithChroma(host, width, y, u, v);
    else
        LumaOnly(host, width, y, nullptr, nullptr);
}
} // namespace

namespace v210 {
namespace {

// memcpy lets p have any alignment; the field positions rely on the little-endian byte order of
// x86.
inline uint32_t LoadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
inline void StoreWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }
// The mask matters even at shift 20, where the word's two spare top bits would otherwise stay in
// the result.
inline uint16_t Field(uint32_t w, int shift) { return uint16_t((w >> shift) & 1023); }

// Each 64-bit half of a group (an even word e and an odd word o) yields three
// luma samples e.f1, o.f0, o.f2 and three chroma samples e.f0, e.f2, o.f1,
// the chroma in interleaved U V order. The 48-bit results are packed into
// 16-bit lanes of a 64-bit lane and then closed up into contiguous words.
inline __m128i CloseUp(__m128i x) {
    // lo48 keeps words 0 to 2 in place. Shifting right by 2 bytes moves words 4 to 6 down to 3 to
    // 5, over the empty word 3, and mid48 keeps just those. The top 4 bytes come out zero, which
    // Concat relies on.
    const __m128i lo48 = _mm_set_epi32(0, 0, 0x0000FFFF, -1);
    const __m128i mid48 = _mm_set_epi32(0, -1, int(0xFFFF0000), 0);
    return _mm_or_si128(_mm_and_si128(x, lo48), _mm_and_si128(_mm_srli_si128(x, 2), mid48));
}

// Four pieces of 12 bytes into three vectors.
inline void Concat(const __m128i p[4], uint16_t* out) {
    auto* o = reinterpret_cast<__m128i*>(out);
    // Pieces have zeros above their 12 data bytes, so ORs can join them. The vectors take 12 + 4,
    // 8 + 8 and 4 + 12 bytes from neighbouring pieces, 48 bytes or 24 samples in all.
    _mm_storeu_si128(o, _mm_or_si128(p[0], _mm_slli_si128(p[1], 12)));
    _mm_storeu_si128(o + 1, _mm_or_si128(_mm_srli_si128(p[1], 4), _mm_slli_si128(p[2], 8)));
    _mm_storeu_si128(o + 2, _mm_or_si128(_mm_srli_si128(p[2], 8), _mm_slli_si128(p[3], 4)));
}

// 48 pixels: 128 host bytes into 48 Y and, unless luma only, 24 U and 24 V.
template <bool LumaOnly>
inline void SplitRun(const uint8_t* host, uint16_t* y, uint16_t* u, uint16_t* v) {
    // The masks select target words 0, 1 and 2 of each 64-bit half. For luma, e's middle field
    // moves from bit 10 to 0, o's low field from bit 32 to 16, and o's top field from bit 52 to
    // 32.
    const __m128i m0 = _mm_set_epi32(0, 0x3FF, 0, 0x3FF);
    const __m128i m1 = _mm_set_epi32(0, 0x3FF << 16, 0, 0x3FF << 16);
    const __m128i m2 = _mm_set_epi32(0x3FF, 0, 0x3FF, 0);
    __m128i yp[8], cp[8];
    for (int i = 0; i < 8; ++i) {
        __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(host + 16 * i));
        __m128i s10 = _mm_srli_epi64(q, 10);
        __m128i yl = _mm_or_si128(_mm_and_si128(s10, m0),
                                  _mm_or_si128(_mm_and_si128(_mm_srli_epi64(q, 16), m1),
                                               _mm_and_si128(_mm_srli_epi64(q, 20), m2)));
        yp[i] = CloseUp(yl);
        if constexpr (!LumaOnly) {
            // Chroma lands in the same three words: e's low field stays, e's top field moves from
            // bit 20 to 16, and o's middle field from bit 42 to 32, a shift by 10 that s10 already
            // holds.
            __m128i cl = _mm_or_si128(_mm_and_si128(q, m0), _mm_or_si128(_mm_and_si128(_mm_srli_epi64(q, 4), m1),
                                                                           _mm_and_si128(s10, m2)));
            cp[i] = CloseUp(cl);
        }
    }
    Concat(yp, y);
    Concat(yp + 4, y + 24);
    if constexpr (!LumaOnly) {
        alignas(16) uint16_t c[48];
        Concat(cp, c);
        Concat(cp + 4, c + 24);
        // Each 32-bit lane of c is one pair with U in the low half and V in the high half. The
        // signed saturation of the pack never acts, as samples are at most 1023.
        const __m128i low = _mm_set1_epi32(0xFFFF);
        for (int i = 0; i < 3; ++i) {
            __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(c + 16 * i));
            __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(c + 16 * i + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(u + 8 * i),
                             _mm_packs_epi32(_mm_and_si128(a, low), _mm_and_si128(b, low)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 8 * i),
                             _mm_packs_epi32(_mm_srli_epi32(a, 16), _mm_srli_epi32(b, 16)));
        }
    }
}

// Whole group g, or its first `pairs` pixel pairs (1 or 2) when partial.
template <bool LumaOnly>
inline void SplitGroup(const uint8_t* grp, int32_t pairs, uint16_t* y, uint16_t* u, uint16_t* v) {
    // Words are loaded only as far as the pairs need: one pair reads 8 bytes, two read 12 and
    // three read 16.
    const uint32_t w0 = LoadWord(grp), w1 = LoadWord(grp + 4);
    y[0] = Field(w0, 10);
    y[1] = Field(w1, 0);
    if constexpr (!LumaOnly) {
        u[0] = Field(w0, 0);
        v[0] = Field(w0, 20);
    }
    if (pairs < 2)
        return;
    // The second pair straddles two words: U and its first Y come from w1, V and its second Y from
    // w2.
    const uint32_t w2 = LoadWord(grp + 8);
    y[2] = Field(w1, 20);
    y[3] = Field(w2, 10);
    if constexpr (!LumaOnly) {
        u[1] = Field(w1, 10);
        v[1] = Field(w2, 0);
    }
    if (pairs < 3)
        return;
    const uint32_t w3 = LoadWord(grp + 12);
    y[4] = Field(w3, 0);
    y[5] = Field(w3, 20);
    if constexpr (!LumaOnly) {
        u[2] = Field(w2, 20);
        v[2] = Field(w3, 10);
    }
}

template <bool LumaOnly>
void SplitRowT(const uint8_t* host, int32_t width, uint16_t* y, uint16_t* u, uint16_t* v) {
    if (width < 2)
        return;
    // Work is counted in whole pixel pairs, so an odd last pixel is not converted. For width 52,
    // groups is 8, partial is 26 - 24 = 2 and runs is 1: one run takes pixels 0-47, the partial
    // group 48-51.
    const int32_t groups = width / 6, partial = width / 2 - 3 * groups, runs = width / 48;
    int32_t g = 0;
    // A run covers 8 groups; the loops below continue from the g it leaves. The null choice avoids
    // offsetting a null pointer.
    for (; g < runs * 8; g += 8)
        SplitRun<LumaOnly>(host + 16 * g, y + 6 * g, LumaOnly ? nullptr : u + 3 * g, LumaOnly ? nullptr : v + 3 * g);
    for (; g < groups; ++g)
        SplitGroup<LumaOnly>(host + 16 * g, 3, y + 6 * g, LumaOnly ? nullptr : u + 3 * g,
                             LumaOnly ? nullptr : v + 3 * g);
    if (partial > 0)
        SplitGroup<LumaOnly>(host + 16 * g, partial, y + 6 * g, LumaOnly ? nullptr : u + 3 * g,
                             LumaOnly ? nullptr : v + 3 * g);
}

template <bool LumaOnly>
void JoinRowT(uint8_t* host, int32_t width, const uint16_t* y, const uint16_t* u, const uint16_t* v) {
    if (width < 2)
        return;
    const int32_t groups = width / 6, partial = width / 2 - 3 * groups;
    // LumaOnly is a template constant, so the luma-only form never dereferences u or v and gets
    // the mid value 512 in each chroma field.
    auto U = [&](int32_t k) -> uint32_t { return LumaOnly ? 512u : u[k]; };
    auto V = [&](int32_t k) -> uint32_t { return LumaOnly ? 512u : v[k]; };
    int32_t g = 0;
    for (; g < groups; ++g) {
        uint8_t* p = host + 16 * g;
        const uint16_t* yy = y + 6 * g;
        const int32_t c = 3 * g;
        // Fields are ORed without a mask, so a sample above 1023 would spill into the next field.
        // Bits 30 and 31 stay 0.
        StoreWord(p, U(c) | uint32_t(yy[0]) << 10 | V(c) << 20);
        StoreWord(p + 4, uint32_t(yy[1]) | U(c + 1) << 10 | uint32_t(yy[2]) << 20);
        StoreWord(p + 8, V(c + 1) | uint32_t(yy[3]) << 10 | U(c + 2) << 20);
        StoreWord(p + 12, uint32_t(yy[4]) | V(c + 2) << 10 | uint32_t(yy[5]) << 20);
    }
    if (partial > 0) {
        uint8_t* p = host + 16 * g;
        const uint16_t* yy = y + 6 * g;
        const int32_t c = 3 * g;
        StoreWord(p, U(c) | uint32_t(yy[0]) << 10 | V(c) << 20);
        // One pair writes 8 bytes and two write 12. Unused fields of the last written word become
        // 0, and the rest of the 16-byte group keeps its old bytes.
        if (partial == 1) {
            StoreWord(p + 4, uint32_t(yy[1]));
        } else {
            StoreWord(p + 4, uint32_t(yy[1]) | U(c + 1) << 10 | uint32_t(yy[2]) << 20);
            StoreWord(p + 8, V(c + 1) | uint32_t(yy[3]) << 10);
        }
    }
}

} // namespace

void SplitRow(const uint8_t* host, int32_t width, uint16_t* y, uint16_t* u, uint16_t* v) {
    RowEntry<SplitRowT<false>, SplitRowT<true>>(host, width, y, u, v);
}
void JoinRow(uint8_t* host, int32_t width, const uint16_t* y, const uint16_t* u, const uint16_t* v) {
    RowEntry<JoinRowT<false>, JoinRowT<true>>(host, width, y, u, v);
}

} // namespace v210

namespace v410 {
namespace {

// U and V both at 512: 0x800 | 0x80000000 = 0x80000800, with the Y field left 0 so that luma can
// be ORed in.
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
        v[x] = uint16_t(w >> 22);
    }
}

template <bool LumaOnly>
inline void JoinPixel(uint8_t* host, int32_t x, const uint16_t* y, const uint16_t* u, const uint16_t* v) {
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
    if (width <= 8)
        return width;
    // Negating the address modulo 16 gives the bytes to the next boundary: an address ending in 4
    // gives 12 bytes, or 3 pixels. Results don't depend on alignment, since the vector loops use
    // unaligned loads and stores.
    return std::min(int32_t(((0 - reinterpret_cast<uintptr_t>(host)) & 15) / 4), width);
}

template <bool LumaOnly>
void SplitRowT(const uint8_t* host, int32_t width, uint16_t* y, uint16_t* u, uint16_t* v) {
    const __m128i m = _mm_set1_epi32(1023);
    int32_t x = 0;
    for (const int32_t head = HeadPixels(host, width); x < head; ++x)
        SplitPixel<LumaOnly>(host, x, y, u, v);
    // A 20-pixel row whose address ends in 8 runs 2 single pixels, two vector steps over pixels
    // 2-17, then 2 single pixels in the tail loop.
    for (; x + 8 <= width; x += 8) {
        __m128i a = LoadU(host + 4 * x), b = LoadU(host + 4 * x + 16);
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
        // Interleaving with zero widens samples to 32 bits, pixels x to x+3 in lo and x+4 to x+7
        // in hi, so the shifts to their fields lose no bits.
        __m128i lo = _mm_slli_epi32(_mm_unpacklo_epi16(vy, zero), 12);
        __m128i hi = _mm_slli_epi32(_mm_unpackhi_epi16(vy, zero), 12);
        if constexpr (LumaOnly) {
            lo = _mm_or_si128(lo, neutral);
            hi = _mm_or_si128(hi, neutral);
        } else {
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

} // namespace

void SplitRow(const uint8_t* host, int32_t width, uint16_t* y, uint16_t* u, uint16_t* v) {
    RowEntry<SplitRowT<false>, SplitRowT<true>>(host, width, y, u, v);
}
void JoinRow(uint8_t* host, int32_t width, const uint16_t* y, const uint16_t* u, const uint16_t* v) {
    RowEntry<JoinRowT<false>, JoinRowT<true>>(host, width, y, u, v);
}

} // namespace v410

namespace {
inline uint16_t* RowOf(const PlaneRef& p, int32_t r) {
    // The stride counts bytes and may be negative, so it is applied before the cast to samples; r
    // is widened first to keep large offsets from overflowing.
    return reinterpret_cast<uint16_t*>(p.data + ptrdiff_t(r) * p.stride);
}
} // namespace

template <bool IsV410, bool LumaOnly>
void TImgProcFrontend_V210_V410<IsV410, LumaOnly>::ToInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                             int32_t rows, const PlaneRef internalPlanes[4]) const {
    // Only host plane 0 is read, and the luma-only form leaves internal planes 1 and 2 alone.
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* h = hostPlanes[0].data + ptrdiff_t(r) * hostPlanes[0].stride;
        uint16_t* y = RowOf(internalPlanes[0], r);
        uint16_t* u = LumaOnly ? nullptr : RowOf(internalPlanes[1], r);
        uint16_t* v = LumaOnly ? nullptr : RowOf(internalPlanes[2], r);
        if constexpr (IsV410)
            v410::SplitRowT<LumaOnly>(h, width, y, u, v);
        else
            v210::SplitRowT<LumaOnly>(h, width, y, u, v);
    }
}

template <bool IsV410, bool LumaOnly>
void TImgProcFrontend_V210_V410<IsV410, LumaOnly>::FromInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                               int32_t rows, const PlaneRef internalPlanes[4]) const {
    // Host bytes past the last written word of a row, such as stride padding, keep their contents.
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* h = hostPlanes[0].data + ptrdiff_t(r) * hostPlanes[0].stride;
        const uint16_t* y = RowOf(internalPlanes[0], r);
        const uint16_t* u = LumaOnly ? nullptr : RowOf(internalPlanes[1], r);
        const uint16_t* v = LumaOnly ? nullptr : RowOf(internalPlanes[2], r);
        if constexpr (IsV410)
            v410::JoinRowT<LumaOnly>(h, width, y, u, v);
        else
            v210::JoinRowT<LumaOnly>(h, width, y, u, v);
    }
}

// These match the extern template declarations in the header, so other source files link against
// the code generated here.
template class TImgProcFrontend_V210_V410<false, false>;
template class TImgProcFrontend_V210_V410<false, true>;
template class TImgProcFrontend_V210_V410<true, false>;
template class TImgProcFrontend_V210_V410<true, true>;

} // namespace zl
