/*
 * Halves chroma planes with [1 2 1] filters or plain decimation and doubles them with a 4-tap
 * filter, using SSE2. A dispatcher tests alignment once and selects a kernel instantiation; the
 * kernel then runs each row through a vector loop and hands the remaining columns to a scalar
 * loop. Both loops must round alike, or the output would change with the width. No state outlives
 * a call, and horizontal carries restart on each row, so a plane can be processed in separate row
 * ranges.
 */
#include "imgproc/ChromaResample.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>

namespace zl {

namespace {

// With A true the address must be a multiple of 16, as the aligned load faults otherwise.
template <bool A>
inline __m128i Load(const void* p) {
    if constexpr (A)
        return _mm_load_si128(static_cast<const __m128i*>(p));
    else
        return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

template <bool A>
inline void Store(void* p, __m128i v) {
    if constexpr (A)
        _mm_store_si128(static_cast<__m128i*>(p), v);
    else
        _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

template <typename T>
inline T* RowAt(T* base, int32_t pitch, int32_t row) {
    // The row is widened before the multiply, so row times pitch does not overflow 32 bits on a
    // 64-bit build. The pitch counts elements of T, and a negative one walks towards lower
    // addresses.
    return base + ptrdiff_t(row) * pitch;
}

// An aligned first row and a pitch divisible by 16 keep every row aligned. The mask also works for
// negative pitches: -32 & 15 is 0, while -24 & 15 is 8.
inline bool Aligned16(const void* p, int32_t pitchBytes) {
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0 && (pitchBytes & 15) == 0;
}

inline bool Aligned16Words(const void* p, int32_t pitchWords) {
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0 && (pitchWords & 7) == 0;
}

inline int Clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// (a + 2b + c + 2) >> 2 per byte or word lane, exactly: the floor average of
// a and c, then the rounding-up average with b.
template <typename T>
inline __m128i Filter121(__m128i a, __m128i b, __m128i c) {
    if constexpr (sizeof(T) == 1) {
        // The SSE2 average rounds up, so one is taken off where a and c differ in their lowest
        // bit. With a = 1, b = 2, c = 2 this gives 2 - 1 = 1, then (1 + 2 + 1) >> 1 = 2, equal to
        // (1 + 4 + 2 + 2) >> 2. No wider lanes are needed.
        __m128i ac = _mm_sub_epi8(_mm_avg_epu8(a, c), _mm_and_si128(_mm_xor_si128(a, c), _mm_set1_epi8(1)));
        return _mm_avg_epu8(ac, b);
    } else {
        __m128i ac = _mm_sub_epi16(_mm_avg_epu16(a, c), _mm_and_si128(_mm_xor_si128(a, c), _mm_set1_epi16(1)));
        return _mm_avg_epu16(ac, b);
    }
}

// Horizontal [1 2 1] of 32 bytes centred on the even ones; prevOdd carries the
// byte left of the block in its top 16-bit lane and is updated.
inline __m128i Halve121(__m128i a, __m128i b, __m128i& prevOdd) {
    // Even bytes sit in the low half of each word and odd bytes in the high half. Split this way,
    // a sum is at most 4 * 255 + 2 = 1022 and fits its word.
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i two = _mm_set1_epi16(2);
    __m128i ea = _mm_and_si128(a, lowBytes), oa = _mm_srli_epi16(a, 8);
    __m128i eb = _mm_and_si128(b, lowBytes), ob = _mm_srli_epi16(b, 8);
    // Moving the odd bytes up one word lane makes each the left neighbour of the next even byte.
    // The free lowest lane takes the last odd byte of the previous block; lb takes its own from
    // oa.
    __m128i la = _mm_or_si128(_mm_slli_si128(oa, 2), _mm_srli_si128(prevOdd, 14));
    __m128i lb = _mm_or_si128(_mm_slli_si128(ob, 2), _mm_srli_si128(oa, 14));
    __m128i ra = _mm_add_epi16(_mm_add_epi16(la, oa), _mm_add_epi16(_mm_slli_epi16(ea, 1), two));
    __m128i rb = _mm_add_epi16(_mm_add_epi16(lb, ob), _mm_add_epi16(_mm_slli_epi16(eb, 1), two));
    prevOdd = ob;
    return _mm_packus_epi16(_mm_srli_epi16(ra, 2), _mm_srli_epi16(rb, 2));
}

// Puts v in the top word lane, where Halve121 looks for the left neighbour; passing a row's first
// sample repeats the edge.
inline __m128i CarryFirst(uint8_t v) { return _mm_slli_si128(_mm_cvtsi32_si128(v), 14); }

// ---- ResampleH121 -----------------------------------------------------------

inline void H121Scalar(const uint8_t* s, uint8_t* d, int32_t w, int32_t k0) {
    for (int32_t k = k0; k < (w + 1) / 2; ++k) {
        int32_t x = 2 * k;
        int l = s[x > 0 ? x - 1 : 0];
        int r = s[x + 1 < w ? x + 1 : w - 1];
        d[k] = uint8_t((l + 2 * s[x] + r + 2) >> 2);
    }
}

template <bool AL, bool AS>
void ResampleH121(const uint8_t* src, uint8_t* dst, int32_t sp, int32_t dp, int32_t w, int32_t f, int32_t c) {
    if (w <= 0)
        return;
    for (int32_t r = f; r < f + c; ++r) {
        const uint8_t* s = RowAt(src, sp, r);
        uint8_t* d = RowAt(dst, dp, r);
        __m128i carry = CarryFirst(s[0]);
        int32_t x = 0;
        // Each step turns 32 inputs into 16 outputs, so an aligned destination stays aligned. The
        // carry links the steps, which must therefore run left to right.
        for (; x + 32 <= w; x += 32)
            Store<AS>(d + x / 2, Halve121(Load<AL>(s + x), Load<AL>(s + x + 16), carry));
        H121Scalar(s, d, w, x / 2);
    }
}

// ---- ResampleHV121 ----------------------------------------------------------

inline int V121At(const uint8_t* a, const uint8_t* b, const uint8_t* e, int32_t x) {
    return (a[x] + 2 * b[x] + e[x] + 2) >> 2;
}

template <bool AL, bool AS>
void ResampleHV121(const uint8_t* src, uint8_t* dst, int32_t sp, int32_t dp, int32_t w, int32_t f, int32_t c) {
    if (w <= 0)
        return;
    // Halving both ends lets touching ranges give each output row once: rows 0..7 give 0..3 and
    // rows 8..15 give 4..7. Row 2y - 1 can lie above the range, so it must still hold its input.
    // An odd end leaves its last row to the range that follows.
    for (int32_t y = f / 2; y < (f + c) / 2; ++y) {
        const uint8_t* a = RowAt(src, sp, std::max(2 * y - 1, 0));
        const uint8_t* b = RowAt(src, sp, 2 * y);
        const uint8_t* e = RowAt(src, sp, 2 * y + 1);
        uint8_t* d = RowAt(dst, dp, y);
        __m128i carry = CarryFirst(uint8_t(V121At(a, b, e, 0)));
        int32_t x = 0;
        for (; x + 32 <= w; x += 32) {
            __m128i v0 = Filter121<uint8_t>(Load<AL>(a + x), Load<AL>(b + x), Load<AL>(e + x));
            __m128i v1 = Filter121<uint8_t>(Load<AL>(a + x + 16), Load<AL>(b + x + 16), Load<AL>(e + x + 16));
            Store<AS>(d + x / 2, Halve121(v0, v1, carry));
        }
        // Each column is rounded to 8 bits before the horizontal pass, as v0 and v1 are. Rounding
        // just once at the end could give a different value from the vector loop.
        for (int32_t k = x / 2; k < (w + 1) / 2; ++k) {
            int32_t xc = 2 * k;
            int l = V121At(a, b, e, xc > 0 ? xc - 1 : 0);
            int r = V121At(a, b, e, xc + 1 < w ? xc + 1 : w - 1);
            d[k] = uint8_t((l + 2 * V121At(a, b, e, xc) + r + 2) >> 2);
        }
    }
}

// ---- ResampleV121 -----------------------------------------------------------

// Bytes, or words of which the bits in Mask count.
template <typename T, T Mask, bool AL, bool AS>
void ResampleV121(const T* src, T* dst, int32_t sp, int32_t dp, int32_t w, int32_t f, int32_t c) {
    if (w <= 0)
        return;
    constexpr int32_t lanes = 16 / sizeof(T);
    // Masking comes before any sum, so high bits cannot carry into the result: 0x0401 counts as 1
    // under mask 1023. A mask of all ones skips the step, which also keeps bytes away from the
    // word-wide mask.
    auto in = [](const T* p) {
        if constexpr (Mask == T(~T(0)))
            return Load<AL>(p);
        else
            return _mm_and_si128(Load<AL>(p), _mm_set1_epi16(int16_t(Mask)));
    };
    for (int32_t y = f / 2; y < (f + c) / 2; ++y) {
        const T* a = RowAt(src, sp, std::max(2 * y - 1, 0));
        const T* b = RowAt(src, sp, 2 * y);
        const T* e = RowAt(src, sp, 2 * y + 1);
        T* d = RowAt(dst, dp, y);
        int32_t x = 0;
        for (; x + lanes <= w; x += lanes)
            Store<AS>(d + x, Filter121<T>(in(a + x), in(b + x), in(e + x)));
        for (; x < w; ++x)
            d[x] = T((uint32_t(a[x] & Mask) + 2u * uint32_t(b[x] & Mask) + uint32_t(e[x] & Mask) + 2u) >> 2);
    }
}

// ---- DecimateH --------------------------------------------------------------

template <bool AL, bool AS>
void DecimateRows(const uint8_t* src, uint8_t* dst, int32_t sp, int32_t dp, int32_t w, int32_t f, int32_t c) {
    if (w <= 0)
        return;
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    for (int32_t r = f; r < f + c; ++r) {
        const uint8_t* s = RowAt(src, sp, r);
        uint8_t* d = RowAt(dst, dp, r);
        int32_t x = 0;
        for (; x + 32 <= w; x += 32) {
            // Clearing the odd bytes leaves words of at most 255, so the saturating pack keeps the
            // even samples unchanged.
            __m128i a = _mm_and_si128(Load<AL>(s + x), lowBytes);
            __m128i b = _mm_and_si128(Load<AL>(s + x + 16), lowBytes);
            Store<AS>(d + x / 2, _mm_packus_epi16(a, b));
        }
        for (int32_t k = x / 2; k < (w + 1) / 2; ++k)
            d[k] = s[2 * k];
    }
}

// ---- UpsampleH4Tap ----------------------------------------------------------

inline __m128i Tap4Words(__m128i m1, __m128i p0, __m128i p1, __m128i p2) {
    const __m128i eight = _mm_set1_epi16(8);
    __m128i t = _mm_add_epi16(p0, p1);
    // Nine times the sum is built as 8t + t. For byte samples the total before the shift stays
    // within -502..4598, inside a signed word, and the arithmetic shift keeps negative results
    // negative for the later clamp.
    t = _mm_add_epi16(_mm_slli_epi16(t, 3), t);
    t = _mm_sub_epi16(_mm_add_epi16(t, eight), _mm_add_epi16(m1, p2));
    return _mm_srai_epi16(t, 4);
}

// The 4-tap filter on 16 byte lanes of four rows (or shifted copies of one).
inline __m128i Tap4Bytes(__m128i m1, __m128i p0, __m128i p1, __m128i p2) {
    const __m128i z = _mm_setzero_si128();
    __m128i lo = Tap4Words(_mm_unpacklo_epi8(m1, z), _mm_unpacklo_epi8(p0, z), _mm_unpacklo_epi8(p1, z),
                           _mm_unpacklo_epi8(p2, z));
    __m128i hi = Tap4Words(_mm_unpackhi_epi8(m1, z), _mm_unpackhi_epi8(p0, z), _mm_unpackhi_epi8(p1, z),
                           _mm_unpackhi_epi8(p2, z));
    // The unsigned pack does the clamping: samples 0, 255, 255, 0 give 4598 >> 4 = 287, which
    // becomes 255.
    return _mm_packus_epi16(lo, hi);
}

inline uint8_t Tap4Scalar(int m1, int p0, int p1, int p2) {
    return uint8_t(Clamp((9 * (p0 + p1) - m1 - p2 + 8) >> 4, 255));
}

template <bool AL, bool AS>
void UpsampleH4Tap(const uint8_t* src, uint8_t* dst, int32_t sp, int32_t dp, int32_t w, int32_t f, int32_t c) {
    if (w <= 0)
        return;
    for (int32_t r = f; r < f + c; ++r) {
        const uint8_t* s = RowAt(src, sp, r);
        uint8_t* d = RowAt(dst, dp, r);
        __m128i prev = _mm_slli_si128(_mm_cvtsi32_si128(s[0]), 15);
        int32_t i = 0;
        // the next block must lie inside the row: nothing past it is read
        for (; i + 32 <= w; i += 16) {
            __m128i cur = Load<AL>(s + i);
            __m128i next = Load<AL>(s + i + 16);
            // The shifted copies line up the neighbours of each byte in cur: m1 borrows one byte
            // from prev, p1 one and p2 two from next. As next must exist, up to 31 samples are
            // left to the scalar loop.
            __m128i m1 = _mm_or_si128(_mm_slli_si128(cur, 1), _mm_srli_si128(prev, 15));
            __m128i p1 = _mm_or_si128(_mm_srli_si128(cur, 1), _mm_slli_si128(next, 15));
            __m128i p2 = _mm_or_si128(_mm_srli_si128(cur, 2), _mm_slli_si128(next, 14));
            __m128i odd = Tap4Bytes(m1, cur, p1, p2);
            Store<AS>(d + 2 * i, _mm_unpacklo_epi8(cur, odd));
            Store<AS>(d + 2 * i + 16, _mm_unpackhi_epi8(cur, odd));
            prev = cur;
        }
        for (; i < w; ++i) {
            // Indices past an edge reuse the edge sample. With w = 1 all four taps are s[0], and
            // (16 * s[0] + 8) >> 4 gives s[0] back.
            int m1 = s[i > 0 ? i - 1 : 0];
            int p1 = s[i + 1 < w ? i + 1 : w - 1];
            int p2 = s[i + 2 < w ? i + 2 : w - 1];
            d[2 * i] = s[i];
            d[2 * i + 1] = Tap4Scalar(m1, s[i], p1, p2);
        }
    }
}

// ---- UpsampleV4Tap ----------------------------------------------------------

inline __m128i Tap4Dwords(__m128i m1, __m128i p0, __m128i p1, __m128i p2) {
    // Words need 32-bit sums: nine times p0 + p1 leaves the signed word range once the two samples
    // add up to 3641.
    const __m128i eight = _mm_set1_epi32(8);
    __m128i t = _mm_add_epi32(p0, p1);
    t = _mm_add_epi32(_mm_slli_epi32(t, 3), t);
    t = _mm_sub_epi32(_mm_add_epi32(t, eight), _mm_add_epi32(m1, p2));
    return _mm_srai_epi32(t, 4);
}

// The 4-tap filter on 8 word lanes in 32 bits, clamped to 0..1023.
inline __m128i Tap4Words10(__m128i m1, __m128i p0, __m128i p1, __m128i p2) {
    const __m128i z = _mm_setzero_si128();
    __m128i lo = Tap4Dwords(_mm_unpacklo_epi16(m1, z), _mm_unpacklo_epi16(p0, z), _mm_unpacklo_epi16(p1, z),
                            _mm_unpacklo_epi16(p2, z));
    __m128i up = Tap4Dwords(_mm_unpackhi_epi16(m1, z), _mm_unpackhi_epi16(p0, z), _mm_unpackhi_epi16(p1, z),
                            _mm_unpackhi_epi16(p2, z));
    // signed saturation keeps the order, so the clamp stays exact
    __m128i v = _mm_packs_epi32(lo, up);
    return _mm_min_epi16(_mm_max_epi16(v, z), _mm_set1_epi16(1023));
}

// Bytes clamped to 0..255 or words to 0..1023.
template <typename T, bool A>
void UpsampleV4Tap(T* plane, int32_t pitch, int32_t w, int32_t n, int32_t f, int32_t c) {
    // Stopping at n <= 0 also protects std::clamp below, whose upper bound n - 1 must not be less
    // than 0.
    if (w <= 0 || n <= 0)
        return;
    constexpr int32_t lanes = 16 / sizeof(T);
    constexpr int hi = sizeof(T) == 1 ? 255 : 1023;
    // Holding k to the input rows repeats the edges: with n = 4 and i = 3, r0, r1 and r2 all point
    // at plane row 6 and rm at row 4.
    auto even = [&](int32_t k) -> const T* { return RowAt(plane, pitch, 2 * std::clamp(k, 0, n - 1)); };
    for (int32_t i = f; i < f + c; ++i) {
        const T* rm = even(i - 1);
        const T* r0 = even(i);
        const T* r1 = even(i + 1);
        const T* r2 = even(i + 2);
        // Odd rows are written and even rows read, so separate ranges of i can run in any order
        // without seeing each other's output.
        T* d = RowAt(plane, pitch, 2 * i + 1);
        int32_t x = 0;
        for (; x + lanes <= w; x += lanes) {
            __m128i vm = Load<A>(rm + x), v0 = Load<A>(r0 + x), v1 = Load<A>(r1 + x), v2 = Load<A>(r2 + x);
            if constexpr (sizeof(T) == 1)
                Store<A>(d + x, Tap4Bytes(vm, v0, v1, v2));
            else
                Store<A>(d + x, Tap4Words10(vm, v0, v1, v2));
        }
        for (; x < w; ++x)
            d[x] = T(Clamp((9 * (int32_t(r0[x]) + r1[x]) - int32_t(rm[x]) - r2[x] + 8) >> 4, hi));
    }
}

// Picks one of four instantiations by the alignment of both sides.
template <template <bool, bool> class K, typename S, typename D>
inline void Pick(bool in, bool out, const S* s, D* d, int32_t sp, int32_t dp, int32_t w, int32_t f, int32_t c) {
    if (in && out)
        K<true, true>::Run(s, d, sp, dp, w, f, c);
    else if (in)
        K<true, false>::Run(s, d, sp, dp, w, f, c);
    else if (out)
        K<false, true>::Run(s, d, sp, dp, w, f, c);
    else
        K<false, false>::Run(s, d, sp, dp, w, f, c);
}

// Wraps a kernel function in a class template, since Pick takes a template template parameter and
// a function template cannot be one. The macro is variadic because the commas between the kernel's
// template arguments would otherwise split it into several macro arguments.
#define ZL_KERNEL(Name, ...)                                                                           \
    template <bool AL, bool AS>                                                                        \
    struct Name {                                                                                      \
        template <typename S, typename D>                                                              \
        static void Run(const S* s, D* d, int32_t sp, int32_t dp, int32_t w, int32_t f, int32_t c) {  \
            __VA_ARGS__(s, d, sp, dp, w, f, c);                                                        \
        }                                                                                              \
    };

ZL_KERNEL(KH121, ResampleH121<AL, AS>)
ZL_KERNEL(KHV121, ResampleHV121<AL, AS>)
ZL_KERNEL(KV121, ResampleV121<uint8_t, 0xFF, AL, AS>)
ZL_KERNEL(KV121_16, ResampleV121<uint16_t, 0xFFFF, AL, AS>)
ZL_KERNEL(KV121_10, ResampleV121<uint16_t, 1023, AL, AS>)
ZL_KERNEL(KDecimate, DecimateRows<AL, AS>)
ZL_KERNEL(KH4Tap, UpsampleH4Tap<AL, AS>)
#undef ZL_KERNEL

} // namespace

// The unnamed height has no effect: firstRow and rowCount alone decide which rows are touched, so
// the caller must keep them inside the plane.
void DispatchResampleH121(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
                          int32_t, int32_t firstRow, int32_t rowCount) {
    Pick<KH121>(Aligned16(src, srcPitch), Aligned16(dst, dstPitch), src, dst, srcPitch, dstPitch, width, firstRow,
                rowCount);
}

void DispatchResampleHV121(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
                           int32_t, int32_t firstRow, int32_t rowCount) {
    Pick<KHV121>(Aligned16(src, srcPitch), Aligned16(dst, dstPitch), src, dst, srcPitch, dstPitch, width,
                 firstRow, rowCount);
}

void DispatchResampleV121(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
                          int32_t, int32_t firstRow, int32_t rowCount) {
    Pick<KV121>(Aligned16(src, srcPitch), Aligned16(dst, dstPitch), src, dst, srcPitch, dstPitch, width, firstRow,
                rowCount);
}

void DispatchResampleV121_16(const uint16_t* src, uint16_t* dst, int32_t srcPitch, int32_t dstPitch,
                             int32_t width, int32_t, int32_t firstRow, int32_t rowCount) {
    Pick<KV121_16>(Aligned16Words(src, srcPitch), Aligned16Words(dst, dstPitch), src, dst, srcPitch, dstPitch, width,
                   firstRow, rowCount);
}

void DispatchResampleV121_10(const uint16_t* src, uint16_t* dst, int32_t srcPitch, int32_t dstPitch,
                             int32_t width, int32_t, int32_t firstRow, int32_t rowCount) {
    Pick<KV121_10>(Aligned16Words(src, srcPitch), Aligned16Words(dst, dstPitch), src, dst, srcPitch, dstPitch, width,
                   firstRow, rowCount);
}

void DecimateH(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width, int32_t,
               int32_t firstRow, int32_t rowCount) {
    Pick<KDecimate>(Aligned16(src, srcPitch), Aligned16(dst, dstPitch), src, dst, srcPitch, dstPitch, width,
                    firstRow, rowCount);
}

void DispatchUpsampleH4Tap(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
                           int32_t, int32_t firstRow, int32_t rowCount) {
    Pick<KH4Tap>(Aligned16(src, srcPitch), Aligned16(dst, dstPitch), src, dst, srcPitch, dstPitch, width,
                 firstRow, rowCount);
}

void DispatchUpsampleV4Tap(uint8_t* plane, int32_t pitch, int32_t width, int32_t n, int32_t firstRow,
                           int32_t rowCount) {
    // Reads and writes share one plane and pitch, so a single test covers both sides.
    if (Aligned16(plane, pitch))
        UpsampleV4Tap<uint8_t, true>(plane, pitch, width, n, firstRow, rowCount);
    else
        UpsampleV4Tap<uint8_t, false>(plane, pitch, width, n, firstRow, rowCount);
}

// Input words are not masked here, unlike in the 10-bit ResampleV121: bits above the low ten enter
// the sum, and just the result is held to 0..1023.
void DispatchUpsampleV4Tap16(uint16_t* plane, int32_t pitch, int32_t width, int32_t n, int32_t firstRow,
                             int32_t rowCount) {
    if (Aligned16Words(plane, pitch))
        UpsampleV4Tap<uint16_t, true>(plane, pitch, width, n, firstRow, rowCount);
    else
        UpsampleV4Tap<uint16_t, false>(plane, pitch, width, n, firstRow, rowCount);
}

} // namespace zl
