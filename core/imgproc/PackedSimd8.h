#pragma once
#include <emmintrin.h>
#include <cstdint>
#include "imgproc/ColorMatrix.h"

// SSE2 building blocks of the packed 8-bit row kernels. A group is 16 pixels,
// held as four vectors of four 4-byte pixels (3-byte pixels are widened to
// that form on load and narrowed back on store). No byte shuffles: channels
// are taken apart by masks, shifts and packs, put together by unpacks.
namespace zl::packed8 {

using Vec = __m128i;

inline Vec Load16(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store16(uint8_t* p, Vec v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline void Stream16(uint8_t* p, Vec v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }

// (lo, hi) repeated in every 32-bit lane, as signed 16-bit values.
inline Vec Pair16(int32_t lo, int32_t hi) {
    return _mm_set1_epi32(int32_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16)));
}

struct Quad {
    Vec q[4]; // pixels 0-3, 4-7, 8-11, 12-15
};

inline Quad LoadPixels32(const uint8_t* src) {
    return Quad{{Load16(src), Load16(src + 16), Load16(src + 32), Load16(src + 48)}};
}

inline void StreamPixels32(uint8_t* dst, const Quad& px) {
    Stream16(dst, px.q[0]);
    Stream16(dst + 16, px.q[1]);
    Stream16(dst + 32, px.q[2]);
    Stream16(dst + 48, px.q[3]);
}

// Four 3-byte pixels in bytes 0..11 -> four 4-byte pixels, fourth byte 0.
inline Vec Widen3To4(Vec w) {
    const Vec keepLow = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const Vec keepHigh = _mm_set_epi32(0x00FFFFFF, 0, 0x00FFFFFF, 0);
    const Vec lanes = _mm_unpacklo_epi64(w, _mm_srli_si128(w, 6)); // two pixels per 64-bit lane
    return _mm_or_si128(_mm_and_si128(lanes, keepLow), _mm_and_si128(_mm_slli_epi64(lanes, 8), keepHigh));
}

// Four 4-byte pixels -> their first three bytes packed into bytes 0..11,
// bytes 12..15 zero.
inline Vec Narrow4To3(Vec u) {
    const Vec keepLow = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const Vec keepMid = _mm_set_epi32(0x0000FFFF, int32_t(0xFF000000u), 0x0000FFFF, int32_t(0xFF000000u));
    const Vec y = _mm_or_si128(_mm_and_si128(u, keepLow), _mm_and_si128(_mm_srli_epi64(u, 8), keepMid));
    return _mm_or_si128(_mm_move_epi64(y), _mm_slli_si128(_mm_srli_si128(y, 8), 6));
}

inline Quad LoadPixels24(const uint8_t* src) {
    const Vec v0 = Load16(src), v1 = Load16(src + 16), v2 = Load16(src + 32);
    return Quad{{Widen3To4(v0), Widen3To4(_mm_or_si128(_mm_srli_si128(v0, 12), _mm_slli_si128(v1, 4))),
                 Widen3To4(_mm_or_si128(_mm_srli_si128(v1, 8), _mm_slli_si128(v2, 8))),
                 Widen3To4(_mm_srli_si128(v2, 4))}};
}

inline void StreamPixels24(uint8_t* dst, const Quad& px) {
    const Vec c0 = Narrow4To3(px.q[0]), c1 = Narrow4To3(px.q[1]);
    const Vec c2 = Narrow4To3(px.q[2]), c3 = Narrow4To3(px.q[3]);
    Stream16(dst, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    Stream16(dst + 16, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
    Stream16(dst + 32, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

// Bytes 0 and 2 (even) and 1 and 3 (odd) of every pixel as 16-bit lanes.
struct Lanes {
    Vec even[4];
    Vec odd[4];
};

inline Lanes SplitLanes(const Quad& px) {
    const Vec low = _mm_set1_epi16(0x00FF);
    Lanes l;
    for (int k = 0; k < 4; ++k) {
        l.even[k] = _mm_and_si128(px.q[k], low);
        l.odd[k] = _mm_srli_epi16(px.q[k], 8);
    }
    return l;
}

// Byte Pos of the 16 pixels, in pixel order.
template <unsigned Pos>
inline Vec GatherByte(const Lanes& l) {
    static_assert(Pos < 4);
    const Vec low = _mm_set1_epi16(0x00FF);
    const Vec* src = (Pos & 1) ? l.odd : l.even;
    const Vec a = _mm_packus_epi16(src[0], src[1]); // (Pos, Pos + 2) pairs, pixels 0-7
    const Vec b = _mm_packus_epi16(src[2], src[3]); // pixels 8-15
    if constexpr (Pos < 2)
        return _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
    else
        return _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
}

// Channel vectors c[k] -> byte k of each of the 16 pixels.
inline Quad Interleave(Vec c0, Vec c1, Vec c2, Vec c3) {
    const Vec lo01 = _mm_unpacklo_epi8(c0, c1), hi01 = _mm_unpackhi_epi8(c0, c1);
    const Vec lo23 = _mm_unpacklo_epi8(c2, c3), hi23 = _mm_unpackhi_epi8(c2, c3);
    return Quad{{_mm_unpacklo_epi16(lo01, lo23), _mm_unpackhi_epi16(lo01, lo23), _mm_unpacklo_epi16(hi01, hi23),
                 _mm_unpackhi_epi16(hi01, hi23)}};
}

// Per pixel ((W0 b0 + W1 b1 + W2 b2 + W3 b3 + 4096) >> 13) + Offset, as bytes
// with unsigned saturation (which never acts for the matrices' rows).
template <int32_t W0, int32_t W1, int32_t W2, int32_t W3, int32_t Offset>
inline Vec WeightedSum(const Lanes& l) {
    const Vec wEven = Pair16(W0, W2), wOdd = Pair16(W1, W3);
    const Vec round = _mm_set1_epi32(colour::kRound);
    Vec s[4];
    for (int k = 0; k < 4; ++k) {
        const Vec sum = _mm_add_epi32(_mm_madd_epi16(l.even[k], wEven), _mm_madd_epi16(l.odd[k], wOdd));
        s[k] = _mm_srai_epi32(_mm_add_epi32(sum, round), colour::kShift);
    }
    Vec a = _mm_packs_epi32(s[0], s[1]), b = _mm_packs_epi32(s[2], s[3]);
    if constexpr (Offset != 0) {
        const Vec off = _mm_set1_epi16(int16_t(Offset));
        a = _mm_add_epi16(a, off);
        b = _mm_add_epi16(b, off);
    }
    return _mm_packus_epi16(a, b);
}

// Y, Cb, Cr bytes -> R, G, B bytes by the inverse rows of M, clamped by the
// two saturating packs.
template <class M>
inline void YuvToRgb(Vec y, Vec cb, Vec cr, Vec& r, Vec& g, Vec& b) {
    const Vec zero = _mm_setzero_si128();
    const Vec c128 = _mm_set1_epi16(128), yOff = _mm_set1_epi16(int16_t(M::kYOffset));
    const Vec kR = Pair16(M::kLumaGain, M::kRCr), kB = Pair16(M::kLumaGain, M::kBCb);
    const Vec kG0 = Pair16(M::kLumaGain, M::kGCb), kG1 = Pair16(M::kGCr, 1);
    const Vec round32 = _mm_set1_epi32(colour::kRound), round16 = _mm_set1_epi16(int16_t(colour::kRound));
    auto sum = [](Vec v) { return _mm_srai_epi32(v, colour::kShift); };
    Vec rh[2], gh[2], bh[2];
    for (int h = 0; h < 2; ++h) {
        Vec yy = h ? _mm_unpackhi_epi8(y, zero) : _mm_unpacklo_epi8(y, zero);
        const Vec uu = _mm_sub_epi16(h ? _mm_unpackhi_epi8(cb, zero) : _mm_unpacklo_epi8(cb, zero), c128);
        const Vec vv = _mm_sub_epi16(h ? _mm_unpackhi_epi8(cr, zero) : _mm_unpacklo_epi8(cr, zero), c128);
        if constexpr (M::kYOffset != 0)
            yy = _mm_sub_epi16(yy, yOff);
        const Vec yv0 = _mm_unpacklo_epi16(yy, vv), yv1 = _mm_unpackhi_epi16(yy, vv);
        const Vec yu0 = _mm_unpacklo_epi16(yy, uu), yu1 = _mm_unpackhi_epi16(yy, uu);
        const Vec vr0 = _mm_unpacklo_epi16(vv, round16), vr1 = _mm_unpackhi_epi16(vv, round16);
        rh[h] = _mm_packs_epi32(sum(_mm_add_epi32(_mm_madd_epi16(yv0, kR), round32)),
                                sum(_mm_add_epi32(_mm_madd_epi16(yv1, kR), round32)));
        bh[h] = _mm_packs_epi32(sum(_mm_add_epi32(_mm_madd_epi16(yu0, kB), round32)),
                                sum(_mm_add_epi32(_mm_madd_epi16(yu1, kB), round32)));
        gh[h] = _mm_packs_epi32(sum(_mm_add_epi32(_mm_madd_epi16(yu0, kG0), _mm_madd_epi16(vr0, kG1))),
                                sum(_mm_add_epi32(_mm_madd_epi16(yu1, kG0), _mm_madd_epi16(vr1, kG1))));
    }
    r = _mm_packus_epi16(rh[0], rh[1]);
    g = _mm_packus_epi16(gh[0], gh[1]);
    b = _mm_packus_epi16(bh[0], bh[1]);
}

// Grey level of 16 luma bytes (inverse rows with neutral chroma).
template <class M>
inline Vec GreyFromLuma(Vec y) {
    if constexpr (M::kLumaGain == 8192 && M::kYOffset == 0) {
        return y; // (8192 y + 4096) >> 13 == y
    } else {
        const Vec zero = _mm_setzero_si128();
        const Vec yOff = _mm_set1_epi16(int16_t(M::kYOffset)), round16 = _mm_set1_epi16(int16_t(colour::kRound));
        const Vec k = Pair16(M::kLumaGain, 1);
        Vec half[2];
        for (int h = 0; h < 2; ++h) {
            const Vec yy = _mm_sub_epi16(h ? _mm_unpackhi_epi8(y, zero) : _mm_unpacklo_epi8(y, zero), yOff);
            const Vec s0 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(yy, round16), k), colour::kShift);
            const Vec s1 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(yy, round16), k), colour::kShift);
            half[h] = _mm_packs_epi32(s0, s1);
        }
        return _mm_packus_epi16(half[0], half[1]);
    }
}

} // namespace zl::packed8
