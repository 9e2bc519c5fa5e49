/*
 * Converts planar hosts in G, B, R, A order to coded planes B-G, G, R-G, A and back, avoiding
 * copies where it can. LayoutInternalPlanes has to run first, because the conversions rely on its
 * aliasing. When encoding without a shift, G and alpha are read directly from the host and
 * ToInternal writes just the two differences. When decoding, the coded planes are the host planes
 * themselves, and FromInternal rebuilds them in place. Rows use SSE2 blocks where width and
 * pointer spacing allow, with scalar loops for the rest.
 */
#include "imgproc/TImgProcFrontend_GBRXP.h"

#include <emmintrin.h>
#include <cstdlib>
#include <initializer_list>

#include "imgproc/RowsFarApart.h"

namespace zl {

namespace {

inline uint16_t* Row16(const PlaneRef& p, int32_t r) {
    return reinterpret_cast<uint16_t*>(p.data + intptr_t(r) * p.stride);
}

// Samples before the first 16-byte boundary of the anchor row (even pointer).
inline int32_t HeadCount(const uint16_t* anchor, int32_t width) {
    // An address ending in 6 needs 10 more bytes, so 5 samples; the outer mask turns the 16 of an
    // aligned address into 0.
    int32_t head = int32_t(((16 - (reinterpret_cast<uintptr_t>(anchor) & 15)) & 15) >> 1);
    return head < width ? head : width;
}

inline __m128i Load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Fills the S freed low bits with the top bits of the value, so 0 stays 0 and full scale stays
// full scale. With S 4 and C 12, 0xABC becomes 0xABCA and 0xFFF becomes 0xFFFF. The value must
// already fit in C bits.
template <int S, int C>
inline uint16_t Widen(uint32_t v) {
    return uint16_t((v << S) | (v >> (C - S)));
}

// The same replication on eight lanes; it must stay equal to the scalar form, since one row can
// use both.
template <int S, int C>
inline __m128i Widen(__m128i v) {
    return _mm_or_si128(_mm_slli_epi16(v, S), _mm_srli_epi16(v, C - S));
}

} // namespace

template <int HostBits, int CodedBits, bool HasAlpha>
void TImgProcFrontend_GBRXP<HostBits, CodedBits, HasAlpha>::LayoutInternalPlanes(
    const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase, PlaneRef internalPlanes[4],
    bool flip, bool encoding) const {
    // Neither workBase nor flip is used on this path.
    if (!encoding) {
        // Decode straight into the caller's planes: B-G into B, G into G,
        // R-G into R, A into A; the blocks are finished in place.
        static constexpr int kFromHost[4] = {1, 0, 2, 3};
        for (int i = 0; i < 4; ++i) {
            internalPlanes[i].data = hostPlanes[kFromHost[i]].data;
            internalPlanes[i].stride = hostPlanes[kFromHost[i]].stride;
        }
        return;
    }
    ImgProcFrontend::LayoutInternalPlanes(hostPlanes, width, height, workBase, internalPlanes, flip, encoding);
    // The base call comes first since it sets up the planes; redirecting G and alpha afterwards
    // leaves the two difference planes where it put them. The host rows must then stay unchanged
    // until they are coded.
    if constexpr (kShift == 0) {
        // G and A are coded exactly as the host holds them.
        internalPlanes[1].data = hostPlanes[0].data;
        internalPlanes[1].stride = hostPlanes[0].stride;
        internalPlanes[3].data = hostPlanes[3].data;
        internalPlanes[3].stride = hostPlanes[3].stride;
    }
}

template <int HostBits, int CodedBits, bool HasAlpha>
void TImgProcFrontend_GBRXP<HostBits, CodedBits, HasAlpha>::ToInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                                      int32_t rows,
                                                                      const PlaneRef internalPlanes[4]) const {
    if (width <= 0 || rows <= 0)
        return;
    constexpr int S = kShift;
    constexpr uint16_t M = kMask;
    const __m128i mask = _mm_set1_epi16(short(M));
    for (int32_t y = 0; y < rows; ++y) {
        const uint16_t* g = Row16(hostPlanes[0], y);
        const uint16_t* b = Row16(hostPlanes[1], y);
        const uint16_t* r = Row16(hostPlanes[2], y);
        uint16_t* o0 = Row16(internalPlanes[0], y);
        uint16_t* o2 = Row16(internalPlanes[2], y);
        // G and alpha need no output here: their internal planes already point at the host
        // samples.
        if constexpr (S == 0) {
            int32_t x = 0;
            // Blocks load eight samples before storing any, which could differ from the
            // sample-by-sample order if rows overlapped, so rows that FarApart rejects go wholly
            // through the scalar loop. At width 11 a head of 7 leaves 4 samples, and the block
            // loop is simply skipped.
            if (width >= 11 && FarApart({g, b, r, o0, o2})) {
                for (int32_t head = HeadCount(r, width); x < head; ++x) {
                    o0[x] = uint16_t((b[x] - g[x]) & M);
                    o2[x] = uint16_t((r[x] - g[x]) & M);
                }
                // The head has brought r to a 16-byte boundary and each step advances 16 bytes, as
                // the aligned load of r requires. The other rows may be unaligned.
                for (; x + 8 <= width; x += 8) {
                    __m128i vg = Load(g + x);
                    Store(o0 + x, _mm_and_si128(_mm_sub_epi16(Load(b + x), vg), mask));
                    Store(o2 + x, _mm_and_si128(_mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(r + x)), vg), mask));
                }
            }
            for (; x < width; ++x) {
                o0[x] = uint16_t((b[x] - g[x]) & M);
                o2[x] = uint16_t((r[x] - g[x]) & M);
            }
        } else {
            uint16_t* o1 = Row16(internalPlanes[1], y);
            const uint16_t* a = HasAlpha ? Row16(hostPlanes[3], y) : nullptr;
            uint16_t* o3 = HasAlpha ? Row16(internalPlanes[3], y) : nullptr;
            int32_t x = 0;
            // No head is needed in this branch because its loads and stores are all unaligned.
            if (width >= 8 && (HasAlpha ? FarApart({g, b, r, a, o0, o1, o2, o3}) : FarApart({g, b, r, o0, o1, o2}))) {
                for (; x + 8 <= width; x += 8) {
                    // Samples are reduced before subtracting, so the difference is between coded
                    // values. With S 4 and mask 0xFFF, B 0x1230 and G 0x4560 give 0x123 - 0x456,
                    // stored as 0xCCD.
                    __m128i vg = _mm_srli_epi16(Load(g + x), S);
                    Store(o1 + x, vg);
                    Store(o0 + x, _mm_and_si128(_mm_sub_epi16(_mm_srli_epi16(Load(b + x), S), vg), mask));
                    Store(o2 + x, _mm_and_si128(_mm_sub_epi16(_mm_srli_epi16(Load(r + x), S), vg), mask));
                    if constexpr (HasAlpha)
                        Store(o3 + x, _mm_srli_epi16(Load(a + x), S));
                }
            }
            for (; x < width; ++x) {
                uint16_t gv = uint16_t(g[x] >> S);
                o1[x] = gv;
                o0[x] = uint16_t(((b[x] >> S) - gv) & M);
                o2[x] = uint16_t(((r[x] >> S) - gv) & M);
                if constexpr (HasAlpha)
                    o3[x] = uint16_t(a[x] >> S);
            }
        }
    }
}

// The last parameter is unnamed because the coded samples already lie in the host planes. B and R
// are overwritten by their sums with G, so running this twice on the same rows would add G twice.
template <int HostBits, int CodedBits, bool HasAlpha>
void TImgProcFrontend_GBRXP<HostBits, CodedBits, HasAlpha>::FromInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                                        int32_t rows, const PlaneRef[4]) const {
    if (width <= 0 || rows <= 0)
        return;
    constexpr int S = kShift;
    constexpr int C = CodedBits;
    constexpr uint16_t M = kMask;
    const __m128i mask = _mm_set1_epi16(short(M));
    for (int32_t y = 0; y < rows; ++y) {
        uint16_t* g = Row16(hostPlanes[0], y);
        uint16_t* b = Row16(hostPlanes[1], y);
        uint16_t* r = Row16(hostPlanes[2], y);
        int32_t x = 0;
        // Without a shift, decoded G and alpha are already final and are left untouched.
        if constexpr (S == 0) {
            if (width >= 11 && FarApart({g, b, r})) {
                for (int32_t head = HeadCount(r, width); x < head; ++x) {
                    b[x] = uint16_t((b[x] + g[x]) & M);
                    r[x] = uint16_t((r[x] + g[x]) & M);
                }
                for (; x + 8 <= width; x += 8) {
                    __m128i vg = Load(g + x);
                    __m128i* vr = reinterpret_cast<__m128i*>(r + x);
                    Store(b + x, _mm_and_si128(_mm_add_epi16(Load(b + x), vg), mask));
                    _mm_store_si128(vr, _mm_and_si128(_mm_add_epi16(_mm_load_si128(vr), vg), mask));
                }
            }
            for (; x < width; ++x) {
                b[x] = uint16_t((b[x] + g[x]) & M);
                r[x] = uint16_t((r[x] + g[x]) & M);
            }
        } else {
            uint16_t* a = HasAlpha ? Row16(hostPlanes[3], y) : nullptr;
            if (width >= 9 && (HasAlpha ? FarApart({g, b, r, a}) : FarApart({g, b, r}))) {
                for (int32_t head = HeadCount(r, width); x < head; ++x) {
                    // The coded G is saved before g[x] is widened, because B and R need the coded
                    // value. G and alpha are widened without masking, so they must arrive within
                    // the coded range.
                    uint32_t gv = g[x];
                    g[x] = Widen<S, C>(gv);
                    b[x] = Widen<S, C>((b[x] + gv) & M);
                    r[x] = Widen<S, C>((r[x] + gv) & M);
                    if constexpr (HasAlpha)
                        a[x] = Widen<S, C>(a[x]);
                }
                for (; x + 8 <= width; x += 8) {
                    // vg keeps the coded G for both sums after the store below replaces it in
                    // memory.
                    __m128i vg = Load(g + x);
                    __m128i* vr = reinterpret_cast<__m128i*>(r + x);
                    Store(g + x, Widen<S, C>(vg));
                    Store(b + x, Widen<S, C>(_mm_and_si128(_mm_add_epi16(Load(b + x), vg), mask)));
                    _mm_store_si128(vr, Widen<S, C>(_mm_and_si128(_mm_add_epi16(_mm_load_si128(vr), vg), mask)));
                    if constexpr (HasAlpha)
                        Store(a + x, Widen<S, C>(Load(a + x)));
                }
            }
            // Finishes the row, or does the whole of it when the block path was not taken. A coded
            // B of 0xCCD with G 0x456 gives 0x123 under mask 0xFFF, widened to 0x1231 for S 4.
            for (; x < width; ++x) {
                uint32_t gv = g[x];
                g[x] = Widen<S, C>(gv);
                b[x] = Widen<S, C>((b[x] + gv) & M);
                r[x] = Widen<S, C>((r[x] + gv) & M);
                if constexpr (HasAlpha)
                    a[x] = Widen<S, C>(a[x]);
            }
        }
    }
}

// Emits the member bodies for the combinations listed in ZL_GBRXP_INSTANCES.
#define ZL_GBRXP_DEFINE(h, c, a) template class TImgProcFrontend_GBRXP<h, c, a>;
ZL_GBRXP_INSTANCES(ZL_GBRXP_DEFINE)
#undef ZL_GBRXP_DEFINE

} // namespace zl
