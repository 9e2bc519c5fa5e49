/*
 * Converts rows of packed 16-bit RGB(A) samples to planes of 10- to 14-bit codes and back, storing
 * blue and red as differences from green. The band walks at the end pair host rows with plane rows
 * and call the row kernels, which use vector groups of eight pixels where they can and
 * single-pixel code for the rest. Both paths must give identical results, so the scalar
 * conversions copy the wraparound of 16-bit lanes. Decoding streams to aligned host rows, and the
 * band walk issues one fence after the last row if any row was streamed.
 */
#pragma once
// Row kernels of the 48-bit and 64-bit packed RGB(A) frontends: 16-bit host
// samples narrowed to 10, 12 or 14 bits with green decorrelation, and back.
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

#include "coding/PlaneRef.h"

namespace zl {

// ---------------------------------------------------------------------------
// Sample conversions

// Full range 0..65535: keep the top `bits` bits.
constexpr uint32_t NarrowSample16(uint32_t x, int bits) { return (x & 0xFFFF) >> (16 - bits); }

// Range 0..32768, where 32768 codes as the top code. Samples above 32768 are
// clamped to it, so every code stays within `bits` bits.
constexpr uint32_t NarrowSample32768(uint32_t x, int bits) {
    // Callers may leave neighbouring samples in the upper bits, so only the low 16 count.
    x &= 0xFFFF;
    if (x > 32768)
        x = 32768;
    // Only 32768 has bit 15 set after the clamp, and subtracting it pulls that sample back to the
    // top code. With 10 bits, 32768 gives 1024 - 1 = 1023, 32767 gives 1023 and 16384 gives 512.
    return (x >> (15 - bits)) - (x >> 15);
}

// Code back to 16 bits by repeating its top bits below it: 0 -> 0, top -> 65535.
// Computed in 16-bit arithmetic so it matches the vector lanes for any input.
constexpr uint32_t WidenSample16(uint32_t v, int bits) {
    // Needs at least 8 bits, or the right shift below would be negative. With 10 bits, 1023
    // becomes 65472 | 63 = 65535 and 512 becomes 32768 | 32 = 32800.
    v &= 0xFFFF;
    return ((v << (16 - bits)) | (v >> (2 * bits - 16))) & 0xFFFF;
}

// Code back to 0..32768: replicate into 15 bits, then carry the top code to 32768.
constexpr uint32_t WidenSample32768(uint32_t v, int bits) {
    v &= 0xFFFF;
    uint32_t rep = (v << (15 - bits)) | (v >> (2 * bits - 15));
    // The carry is 1 only for the top code among valid codes. With 10 bits, 1023 replicates to
    // 32767 and 1024 >> 10 adds the last 1 to reach 32768; 512 gives 16400 with no carry.
    uint32_t carry = ((v + 1) & 0xFFFF) >> bits;
    return (rep + carry) & 0xFFFF;
}

namespace wide {

// Host layout tags: index of each sample within a pixel and the byte order of
// the samples. A is -1 for the three-sample layouts.
template <int R, int G, int B, int A, bool BigEndian>
struct LayoutTag {
    // The indices select entries of the per-pixel sample arrays in the kernels, so one kernel body
    // serves every channel order.
    static constexpr int kR = R, kG = G, kB = B, kA = A;
    static constexpr bool kBigEndian = BigEndian;
};

using Rgb48BigEndian = LayoutTag<0, 1, 2, -1, true>;     // B48R
using Rgb48LittleEndian = LayoutTag<0, 1, 2, -1, false>; // RGB48
using Bgr48LittleEndian = LayoutTag<2, 1, 0, -1, false>; // BGR48
using Argb64BigEndian = LayoutTag<1, 2, 3, 0, true>;     // B64A, B64X
using Rgba64LittleEndian = LayoutTag<0, 1, 2, 3, false>; // RGBA64, RGBX64
using Bgra64LittleEndian = LayoutTag<2, 1, 0, 3, false>; // BGRA64, BGRX64

// The primary template is only declared, so a layout number without a specialization fails to
// compile. The same holds for Layout64.
template <int Layout> struct Layout48;
template <> struct Layout48<10> { using Tag = Rgb48BigEndian; };
template <> struct Layout48<11> { using Tag = Rgb48LittleEndian; };
template <> struct Layout48<12> { using Tag = Bgr48LittleEndian; };

template <int Layout> struct Layout64;
template <> struct Layout64<1> { using Tag = Argb64BigEndian; };
template <> struct Layout64<2> { using Tag = Rgba64LittleEndian; };
template <> struct Layout64<3> { using Tag = Bgra64LittleEndian; };

// The product is formed in pointer width, so tall images with large strides do not overflow 32
// bits, and a negative stride walks upwards.
inline uint8_t* RowAt(const PlaneRef& p, int32_t y) { return p.data + intptr_t(y) * intptr_t(p.stride); }

// Copying through memcpy is valid at any alignment and breaks no aliasing rule.
inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint32_t v) {
    uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}
// The cast drops the bits that the left shift pushes above 16: 0x1234 becomes 0x3412.
inline uint16_t Swap16(uint16_t v) { return uint16_t((v << 8) | (v >> 8)); }

template <int Bits, bool Max32768>
constexpr uint32_t Narrow(uint32_t x) {
    return Max32768 ? NarrowSample32768(x, Bits) : NarrowSample16(x, Bits);
}
template <int Bits, bool Max32768>
constexpr uint32_t Widen(uint32_t v) {
    return Max32768 ? WidenSample32768(v, Bits) : WidenSample16(v, Bits);
}

// ---- vector lanes (eight 16-bit samples) ----

template <int Bits, bool Max32768>
inline __m128i NarrowLanes(__m128i x) {
    // Agrees with the scalar version, which clamps before shifting: with 10 bits, 33000 >> 5 =
    // 1031 is cut to 1023 here and comes out as 1023 there too.
    if constexpr (Max32768) {
        // x >> (15 - bits) is at most 2^(bits + 1) - 1, so a signed minimum
        // against the top code clamps 32768 and everything above it.
        return _mm_min_epi16(_mm_srli_epi16(x, 15 - Bits), _mm_set1_epi16(int16_t((1 << Bits) - 1)));
    } else {
        return _mm_srli_epi16(x, 16 - Bits);
    }
}

template <int Bits, bool Max32768>
inline __m128i WidenLanes(__m128i v) {
    // The lanes drop bits shifted past 16 and wrap on addition, which is what the masks in
    // WidenSample16 and WidenSample32768 reproduce.
    if constexpr (Max32768) {
        __m128i rep = _mm_or_si128(_mm_slli_epi16(v, 15 - Bits), _mm_srli_epi16(v, 2 * Bits - 15));
        __m128i carry = _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), Bits);
        return _mm_add_epi16(rep, carry);
    } else {
        return _mm_or_si128(_mm_slli_epi16(v, 16 - Bits), _mm_srli_epi16(v, 2 * Bits - 16));
    }
}

inline __m128i SwapLanes(__m128i v) { return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)); }

// With Stream set, p must be 16-byte aligned and the stores are weakly ordered; the band walks
// decide when to fence.
template <bool Stream>
inline void StoreVec(uint8_t* p, __m128i v) {
    if constexpr (Stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Decoding requires 16-byte aligned plane rows. A group of eight samples is 16 bytes, so every
// group of an aligned row stays aligned.
inline __m128i LoadPlane(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

// ---------------------------------------------------------------------------
// 48-bit rows: three planes B-G, G, R-G.

template <int Bits, class L>
inline void Encode48Row(const uint8_t* host, uint8_t* p0, uint8_t* p1, uint8_t* p2, int32_t width) {
    constexpr uint32_t m = (1u << Bits) - 1;
    for (int32_t x = 0; x < width; ++x) {
        const uint8_t* px = host + 6 * intptr_t(x);
        uint16_t s[3] = {Load16(px), Load16(px + 2), Load16(px + 4)};
        // Samples are brought to native order before narrowing, since the shift has to drop the
        // numerically low bits.
        if constexpr (L::kBigEndian)
            for (auto& v : s)
                v = Swap16(v);
        uint32_t g = Narrow<Bits, false>(s[L::kG]);
        // The difference is kept modulo 2^Bits, so it needs no extra bit. With 10 bits, blue 10
        // and green 1000 give -990 & 1023 = 34.
        Store16(p0 + 2 * x, (Narrow<Bits, false>(s[L::kB]) - g) & m);
        Store16(p1 + 2 * x, g);
        Store16(p2 + 2 * x, (Narrow<Bits, false>(s[L::kR]) - g) & m);
    }
}

template <int Bits, class L>
inline void Decode48Pixel(uint8_t* px, uint32_t d0, uint32_t g, uint32_t d2) {
    constexpr uint32_t m = (1u << Bits) - 1;
    uint16_t s[3];
    s[L::kG] = uint16_t(Widen<Bits, false>(g));
    // The same modulus undoes the encoder's wrap: 34 + 1000 = 1034, and 1034 & 1023 = 10.
    s[L::kB] = uint16_t(Widen<Bits, false>((d0 + g) & m));
    s[L::kR] = uint16_t(Widen<Bits, false>((d2 + g) & m));
    for (int i = 0; i < 3; ++i)
        Store16(px + 2 * i, L::kBigEndian ? Swap16(s[i]) : s[i]);
}

template <int Bits, class L, bool Stream>
inline void Decode48Group(uint8_t* dst, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2) {
    const __m128i m = _mm_set1_epi16(int16_t((1 << Bits) - 1));
    __m128i g = LoadPlane(p1);
    // Green is added before widening because the differences were taken between narrowed codes.
    __m128i b = _mm_and_si128(_mm_add_epi16(LoadPlane(p0), g), m);
    __m128i r = _mm_and_si128(_mm_add_epi16(LoadPlane(p2), g), m);
    __m128i s[3];
    // The array is indexed by position in the host pixel, so the packing below does not depend on
    // the channel order.
    s[L::kR] = WidenLanes<Bits, false>(r);
    s[L::kG] = WidenLanes<Bits, false>(g);
    s[L::kB] = WidenLanes<Bits, false>(b);
    if constexpr (L::kBigEndian)
        for (auto& v : s)
            v = SwapLanes(v);
    // Four vectors of two 8-byte pixels (fourth sample zero) ...
    const __m128i z = _mm_setzero_si128();
    // Interleaving samples 0 and 1, then 2 and zero, and finally their 32-bit pairs gives pixels
    // 0-1, 2-3, 4-5 and 6-7 in q.
    __m128i t0 = _mm_unpacklo_epi16(s[0], s[1]);
    __m128i t1 = _mm_unpackhi_epi16(s[0], s[1]);
    __m128i u0 = _mm_unpacklo_epi16(s[2], z);
    __m128i u1 = _mm_unpackhi_epi16(s[2], z);
    __m128i q[4] = {_mm_unpacklo_epi32(t0, u0), _mm_unpackhi_epi32(t0, u0), _mm_unpacklo_epi32(t1, u1),
                    _mm_unpackhi_epi32(t1, u1)};
    // ... squeezed to 12 bytes each ...
    __m128i w[4];
    // The second pixel moves from byte 8 to byte 6, over the zero fourth sample of the first, so
    // the OR merges nothing but zeros there and 12 packed bytes result.
    for (int k = 0; k < 4; ++k)
        w[k] = _mm_or_si128(_mm_move_epi64(q[k]), _mm_slli_si128(_mm_srli_si128(q[k], 8), 6));
    // ... and joined into 48 bytes.
    StoreVec<Stream>(dst, _mm_or_si128(w[0], _mm_slli_si128(w[1], 12)));
    // The four 12-byte pieces fill three vectors as 12 + 4, 8 + 8 and 4 + 12 bytes.
    StoreVec<Stream>(dst + 16, _mm_or_si128(_mm_srli_si128(w[1], 4), _mm_slli_si128(w[2], 8)));
    StoreVec<Stream>(dst + 32, _mm_or_si128(_mm_srli_si128(w[2], 8), _mm_slli_si128(w[3], 4)));
}

// Returns true when the row went out with streaming stores.
template <int Bits, class L>
inline bool Decode48Row(uint8_t* host, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, int32_t width) {
    // A width of zero or less gives no groups, and the scalar loop below does not run either.
    int32_t groups = width > 0 ? width / 8 : 0;
    // A group is 48 bytes, a multiple of 16, so testing the row start settles alignment for the
    // whole row.
    bool stream = (reinterpret_cast<uintptr_t>(host) & 15) == 0;
    if (stream) {
        for (int32_t k = 0; k < groups; ++k)
            Decode48Group<Bits, L, true>(host + 48 * intptr_t(k), p0 + 16 * k, p1 + 16 * k, p2 + 16 * k);
    } else {
        for (int32_t k = 0; k < groups; ++k)
            Decode48Group<Bits, L, false>(host + 48 * intptr_t(k), p0 + 16 * k, p1 + 16 * k, p2 + 16 * k);
    }
    // The last width % 8 pixels go one at a time, so nothing is written past the row: width 20
    // means two groups and pixels 16 to 19.
    for (int32_t x = groups * 8; x < width; ++x)
        Decode48Pixel<Bits, L>(host + 6 * intptr_t(x), Load16(p0 + 2 * x), Load16(p1 + 2 * x), Load16(p2 + 2 * x));
    return stream && groups > 0;
}

// ---------------------------------------------------------------------------
// 64-bit rows: planes B-G, G, R-G and, with Planes == 4, alpha.

// Sample i of a pixel packed into a 64-bit word: little-endian layouts hold
// it at bits 16i; big-endian ones at bits 16(3 - i) of the byte-reversed word.
template <class L>
constexpr int Shift64(int i) {
    // For the big-endian tag with A, R, G, B at 0 to 3, alpha lands at bit 48, red at 32, green at
    // 16 and blue at 0.
    return L::kBigEndian ? 16 * (3 - i) : 16 * i;
}

template <int Planes, int Bits, class L, bool Max32768>
inline void Encode64Pixel(const uint8_t* px, uint8_t* p0, uint8_t* p1, uint8_t* p2, uint8_t* p3) {
    constexpr uint32_t m = (1u << Bits) - 1;
    uint64_t w;
    std::memcpy(&w, px, 8);
    if constexpr (L::kBigEndian)
        w = __builtin_bswap64(w);
    // The truncated word still carries the next sample in its upper half; narrowing masks it away.
    uint32_t g = Narrow<Bits, Max32768>(uint32_t(w >> Shift64<L>(L::kG)));
    uint32_t b = Narrow<Bits, Max32768>(uint32_t(w >> Shift64<L>(L::kB)));
    uint32_t r = Narrow<Bits, Max32768>(uint32_t(w >> Shift64<L>(L::kR)));
    Store16(p0, (b - g) & m);
    Store16(p1, g);
    Store16(p2, (r - g) & m);
    // p3 may be null with three planes, since it is touched only in the four-plane instance. Alpha
    // is narrowed but not decorrelated.
    if constexpr (Planes == 4)
        Store16(p3, Narrow<Bits, Max32768>(uint32_t(w >> Shift64<L>(L::kA))));
}

// Eight pixels of a little-endian layout. Host loads are unaligned: rows may
// sit at any multiple of 4.
template <int Planes, int Bits, class L, bool Max32768>
inline void Encode64Group(const uint8_t* src, uint8_t* p0, uint8_t* p1, uint8_t* p2, uint8_t* p3) {
    static_assert(!L::kBigEndian);
    const __m128i m = _mm_set1_epi16(int16_t((1 << Bits) - 1));
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
    __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
    // Three rounds of unpacking transpose eight pixels of four samples. The first pairs pixels 0
    // with 2 and 1 with 3, the second gathers four equal samples in pixel order, and the last
    // joins pixels 0-3 with 4-7, so s[i] holds sample i of all eight.
    __m128i t0 = _mm_unpacklo_epi16(v0, v1);
    __m128i t1 = _mm_unpackhi_epi16(v0, v1);
    __m128i t2 = _mm_unpacklo_epi16(v2, v3);
    __m128i t3 = _mm_unpackhi_epi16(v2, v3);
    __m128i u0 = _mm_unpacklo_epi16(t0, t1);
    __m128i u1 = _mm_unpackhi_epi16(t0, t1);
    __m128i u2 = _mm_unpacklo_epi16(t2, t3);
    __m128i u3 = _mm_unpackhi_epi16(t2, t3);
    __m128i s[4] = {_mm_unpacklo_epi64(u0, u2), _mm_unpackhi_epi64(u0, u2), _mm_unpacklo_epi64(u1, u3),
                    _mm_unpackhi_epi64(u1, u3)};
    __m128i g = NarrowLanes<Bits, Max32768>(s[L::kG]);
    __m128i b = NarrowLanes<Bits, Max32768>(s[L::kB]);
    __m128i r = NarrowLanes<Bits, Max32768>(s[L::kR]);
    // Plane stores are unaligned because Encode64Row may have taken one pixel first, which puts
    // them 2 bytes past the row start.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p0), _mm_and_si128(_mm_sub_epi16(b, g), m));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p1), g);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p2), _mm_and_si128(_mm_sub_epi16(r, g), m));
    if constexpr (Planes == 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p3), NarrowLanes<Bits, Max32768>(s[L::kA]));
}

template <int Planes, int Bits, class L, bool Max32768>
inline void Encode64Row(const uint8_t* host, uint8_t* const p[4], int32_t width) {
    int32_t x = 0;
    // Big-endian layouts skip the vector path and go through the scalar loop completely.
    if constexpr (!L::kBigEndian) {
        if (width > 8) {
            // One pixel alone from an odd multiple of 8 keeps later loads aligned.
            if (reinterpret_cast<uintptr_t>(host) & 8) {
                Encode64Pixel<Planes, Bits, L, Max32768>(host, p[0], p[1], p[2], p[3]);
                x = 1;
            }
            // After a lone first pixel the groups start at x = 1: for width 20 they cover 1 to 8
            // and 9 to 16, leaving 17 to 19 to the scalar loop.
            for (; x + 8 <= width; x += 8)
                Encode64Group<Planes, Bits, L, Max32768>(host + 8 * intptr_t(x), p[0] + 2 * x, p[1] + 2 * x,
                                                         p[2] + 2 * x, Planes == 4 ? p[3] + 2 * x : nullptr);
        }
    }
    for (; x < width; ++x)
        Encode64Pixel<Planes, Bits, L, Max32768>(host + 8 * intptr_t(x), p[0] + 2 * x, p[1] + 2 * x, p[2] + 2 * x,
                                                 Planes == 4 ? p[3] + 2 * x : nullptr);
}

// The uncoded fourth sample of the three-plane layouts: the top of the range.
template <bool Max32768>
constexpr uint32_t FillSample() {
    // Equals what widening the top code gives in each range, so the fill looks like a fully opaque
    // alpha.
    return Max32768 ? 0x8000u : 0xFFFFu;
}

template <int Planes, int Bits, class L, bool Max32768>
inline void Decode64Pixel(uint8_t* px, const uint8_t* const p[4], int32_t x) {
    constexpr uint32_t m = (1u << Bits) - 1;
    uint32_t g = Load16(p[1] + 2 * x);
    uint32_t b = (Load16(p[0] + 2 * x) + g) & m;
    uint32_t r = (Load16(p[2] + 2 * x) + g) & m;
    uint32_t a = FillSample<Max32768>();
    if constexpr (Planes == 4)
        a = Widen<Bits, Max32768>(Load16(p[3] + 2 * x));
    // Widened values have at most 16 bits, so the four shifted fields cannot overlap.
    uint64_t w = uint64_t(Widen<Bits, Max32768>(r)) << Shift64<L>(L::kR) |
                 uint64_t(Widen<Bits, Max32768>(g)) << Shift64<L>(L::kG) |
                 uint64_t(Widen<Bits, Max32768>(b)) << Shift64<L>(L::kB) | uint64_t(a) << Shift64<L>(L::kA);
    if constexpr (L::kBigEndian)
        w = __builtin_bswap64(w);
    std::memcpy(px, &w, 8);
}

template <int Planes, int Bits, class L, bool Max32768, bool Stream>
inline void Decode64Group(uint8_t* dst, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2,
                          const uint8_t* p3) {
    const __m128i m = _mm_set1_epi16(int16_t((1 << Bits) - 1));
    __m128i g = LoadPlane(p1);
    __m128i b = _mm_and_si128(_mm_add_epi16(LoadPlane(p0), g), m);
    __m128i r = _mm_and_si128(_mm_add_epi16(LoadPlane(p2), g), m);
    __m128i s[4];
    s[L::kR] = WidenLanes<Bits, Max32768>(r);
    s[L::kG] = WidenLanes<Bits, Max32768>(g);
    s[L::kB] = WidenLanes<Bits, Max32768>(b);
    // Without a fourth plane the fill must still go through the byte swap below, as the value
    // 0x8000 is not symmetric.
    if constexpr (Planes == 4)
        s[L::kA] = WidenLanes<Bits, Max32768>(LoadPlane(p3));
    else
        s[L::kA] = _mm_set1_epi16(int16_t(FillSample<Max32768>()));
    if constexpr (L::kBigEndian)
        for (auto& v : s)
            v = SwapLanes(v);
    // Samples 0 and 1 are interleaved, then 2 and 3, and joining their 32-bit pairs yields two
    // complete pixels per vector in host order.
    __m128i t0 = _mm_unpacklo_epi16(s[0], s[1]);
    __m128i t1 = _mm_unpackhi_epi16(s[0], s[1]);
    __m128i t2 = _mm_unpacklo_epi16(s[2], s[3]);
    __m128i t3 = _mm_unpackhi_epi16(s[2], s[3]);
    StoreVec<Stream>(dst, _mm_unpacklo_epi32(t0, t2));
    StoreVec<Stream>(dst + 16, _mm_unpackhi_epi32(t0, t2));
    StoreVec<Stream>(dst + 32, _mm_unpacklo_epi32(t1, t3));
    StoreVec<Stream>(dst + 48, _mm_unpackhi_epi32(t1, t3));
}

// Returns true when the row went out with streaming stores.
template <int Planes, int Bits, class L, bool Max32768>
inline bool Decode64Row(uint8_t* host, const uint8_t* const p[4], int32_t width) {
    int32_t groups = width > 0 ? width / 8 : 0;
    // Groups are 64 bytes, so the alignment of the row start holds for each of them.
    bool stream = (reinterpret_cast<uintptr_t>(host) & 15) == 0;
    for (int32_t k = 0; k < groups; ++k) {
        // p[3] is null in the three-plane case, so no offset is formed from it.
        const uint8_t* a = Planes == 4 ? p[3] + 16 * k : nullptr;
        if (stream)
            Decode64Group<Planes, Bits, L, Max32768, true>(host + 64 * intptr_t(k), p[0] + 16 * k, p[1] + 16 * k,
                                                           p[2] + 16 * k, a);
        else
            Decode64Group<Planes, Bits, L, Max32768, false>(host + 64 * intptr_t(k), p[0] + 16 * k, p[1] + 16 * k,
                                                            p[2] + 16 * k, a);
    }
    for (int32_t x = groups * 8; x < width; ++x)
        Decode64Pixel<Planes, Bits, L, Max32768>(host + 8 * intptr_t(x), p, x);
    // An aligned row narrower than eight pixels used ordinary stores only and asks for no fence.
    return stream && groups > 0;
}

// ---------------------------------------------------------------------------
// Band walks: host row y pairs with row y of every plane.

template <int Bits, class L>
inline void Wide48ToInternal(const PlaneRef host[4], int32_t width, int32_t rows, const PlaneRef in[4]) {
    // Encoding uses ordinary stores, so no fence follows the loop.
    for (int32_t y = 0; y < rows; ++y)
        Encode48Row<Bits, L>(RowAt(host[0], y), RowAt(in[0], y), RowAt(in[1], y), RowAt(in[2], y), width);
}

template <int Bits, class L>
inline void Wide48FromInternal(const PlaneRef host[4], int32_t width, int32_t rows, const PlaneRef in[4]) {
    // Alignment can change from row to row with the host stride, so the result is accumulated
    // across the band.
    bool streamed = false;
    for (int32_t y = 0; y < rows; ++y)
        streamed |= Decode48Row<Bits, L>(RowAt(host[0], y), RowAt(in[0], y), RowAt(in[1], y), RowAt(in[2], y),
                                         width);
    // One fence after the loop orders all streamed rows before any later store, such as one that
    // tells another thread the band is ready.
    if (streamed)
        _mm_sfence();
}

template <int Planes, int Bits, class L, bool Max32768>
inline void Wide64ToInternal(const PlaneRef host[4], int32_t width, int32_t rows, const PlaneRef in[4]) {
    for (int32_t y = 0; y < rows; ++y) {
        // The row pointers are rebuilt for each row, and the fourth plane is not even looked up
        // unless it is coded.
        uint8_t* p[4] = {RowAt(in[0], y), RowAt(in[1], y), RowAt(in[2], y),
                         Planes == 4 ? RowAt(in[3], y) : nullptr};
        Encode64Row<Planes, Bits, L, Max32768>(RowAt(host[0], y), p, width);
    }
}

template <int Planes, int Bits, class L, bool Max32768>
inline void Wide64FromInternal(const PlaneRef host[4], int32_t width, int32_t rows, const PlaneRef in[4]) {
    bool streamed = false;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* p[4] = {RowAt(in[0], y), RowAt(in[1], y), RowAt(in[2], y),
                               Planes == 4 ? RowAt(in[3], y) : nullptr};
        streamed |= Decode64Row<Planes, Bits, L, Max32768>(RowAt(host[0], y), p, width);
    }
    // As in the 48-bit walk, the fence is skipped when no row was streamed.
    if (streamed)
        _mm_sfence();
}

} // namespace wide
} // namespace zl
