/*
 * Converts packed 4:2:2 rows, whose luma and chroma bytes alternate, into separate 8-bit Y, U and
 * V planes and back. LayoutInternalPlanes has to come first: it places the planes so that the
 * point matching a host row's first 64-byte boundary is vector aligned in each of them. ToInternal
 * and FromInternal then cut every row with CutRow, copy head and tail pair by pair in scalar code
 * and give the middle to the split or join kernels, which depend on that alignment. The luma-only
 * variants leave the chroma planes untouched and put 128 into the host chroma.
 */
#include "imgproc/TImgProcFrontend_YUY2_UYVY.h"
#include <emmintrin.h>
#include <algorithm>
#include <cstddef>

namespace zl {
namespace {

// Byte positions of a pixel pair: Y of the even pixel, U, Y of the odd pixel, V.
template <bool IsUYVY>
struct PairOrder {
    static constexpr int y0 = IsUYVY ? 1 : 0, u = IsUYVY ? 0 : 1, y1 = IsUYVY ? 3 : 2, v = IsUYVY ? 2 : 3;
};

// The aligned load faults on an address that is not a multiple of 16, so callers pass only
// pointers past the row head.
inline __m128i LoadA(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreA(uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
// A non-temporal store, which bypasses the cache and also faults unless the address is a multiple
// of 16.
inline void Stream(uint8_t* p, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }

// Splits 64 host bytes into 32 luma bytes and 32 chroma bytes in pair order.
template <bool IsUYVY>
inline void SplitStep(const uint8_t* host, __m128i& y0, __m128i& y1, __m128i& c0, __m128i& c1) {
    // Read as little-endian 16-bit words, each host word has its even byte in the low half and its
    // odd byte in the high half; masking keeps the first, shifting by 8 the second.
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    __m128i a0 = LoadA(host), a1 = LoadA(host + 16), a2 = LoadA(host + 32), a3 = LoadA(host + 48);
    // The masked or shifted words are at most 255, so the saturating pack never alters a value and
    // simply joins two vectors of words into 16 bytes.
    __m128i e0 = _mm_packus_epi16(_mm_and_si128(a0, lowBytes), _mm_and_si128(a1, lowBytes));
    __m128i e1 = _mm_packus_epi16(_mm_and_si128(a2, lowBytes), _mm_and_si128(a3, lowBytes));
    __m128i o0 = _mm_packus_epi16(_mm_srli_epi16(a0, 8), _mm_srli_epi16(a1, 8));
    __m128i o1 = _mm_packus_epi16(_mm_srli_epi16(a2, 8), _mm_srli_epi16(a3, 8));
    // Even bytes are chroma in UYVY and luma in YUY2, so only the naming of the results differs.
    if constexpr (IsUYVY) {
        y0 = o0, y1 = o1, c0 = e0, c1 = e1;
    } else {
        y0 = e0, y1 = e1, c0 = o0, c1 = o1;
    }
}

template <bool IsUYVY>
inline void JoinStep(uint8_t* host, __m128i y0, __m128i y1, __m128i c0, __m128i c1) {
    // The unpack puts its first operand into the even bytes, so operand order alone selects the
    // layout. In YUY2, luma Y0 Y1 with chroma U0 V0 comes out as Y0 U0 Y1 V0.
    if constexpr (IsUYVY) {
        Stream(host, _mm_unpacklo_epi8(c0, y0));
        Stream(host + 16, _mm_unpackhi_epi8(c0, y0));
        Stream(host + 32, _mm_unpacklo_epi8(c1, y1));
        Stream(host + 48, _mm_unpackhi_epi8(c1, y1));
    } else {
        Stream(host, _mm_unpacklo_epi8(y0, c0));
        Stream(host + 16, _mm_unpackhi_epi8(y0, c0));
        Stream(host + 32, _mm_unpacklo_epi8(y1, c1));
        Stream(host + 48, _mm_unpackhi_epi8(y1, c1));
    }
}

// Adding 1023 before clearing the low ten bits leaves a multiple of 1024 as it is and moves
// anything else up: 1 becomes 1024, 1024 stays.
inline uint8_t* RoundUp1024(uint8_t* p) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 1023) & ~uintptr_t(1023));
}

// Head, bulk and tail of one host row of rowBytes bytes.
struct RowCut {
    int32_t head, bulk, tail;
};

inline RowCut CutRow(const uint8_t* hostRow, int32_t rowBytes) {
    RowCut c;
    // Distance to the next 64-byte boundary, capped at the row length. A 200-byte row starting 16
    // bytes past a boundary gives head 48, bulk 128 and tail 24.
    c.head = std::min(int32_t((0 - reinterpret_cast<uintptr_t>(hostRow)) & 63), rowBytes);
    c.bulk = (rowBytes - c.head) / 64 * 64;
    // Without one full 64-byte block the whole row becomes head, which leaves the tail at zero and
    // gives the kernel nothing to do.
    if (c.bulk == 0)
        c.head = rowBytes;
    c.tail = rowBytes - c.head - c.bulk;
    return c;
}

} // namespace

template <bool IsUYVY>
void DecorrSplitKernelYUY2(const uint8_t* host, int32_t byteCount, uint8_t* y, uint8_t* u, uint8_t* v) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    for (int32_t i = 0; i < byteCount; i += 64, host += 64, y += 32, u += 16, v += 16) {
        __m128i y0, y1, c0, c1;
        SplitStep<IsUYVY>(host, y0, y1, c0, c1);
        StoreA(y, y0);
        StoreA(y + 16, y1);
        // The chroma vectors alternate U and V, so a second even/odd split of the same kind yields
        // 16 samples of each.
        StoreA(u, _mm_packus_epi16(_mm_and_si128(c0, lowBytes), _mm_and_si128(c1, lowBytes)));
        StoreA(v, _mm_packus_epi16(_mm_srli_epi16(c0, 8), _mm_srli_epi16(c1, 8)));
    }
}

template <bool IsUYVY>
void DecorrSplitKernelYUY2(const uint8_t* host, int32_t byteCount, uint8_t* y) {
    for (int32_t i = 0; i < byteCount; i += 64, host += 64, y += 32) {
        __m128i y0, y1, c0, c1;
        // The chroma results are discarded; this overload has no chroma planes to write.
        SplitStep<IsUYVY>(host, y0, y1, c0, c1);
        StoreA(y, y0);
        StoreA(y + 16, y1);
    }
}

template <bool IsUYVY>
void UndecorrJoinKernelYUY2(uint8_t* host, int32_t byteCount, const uint8_t* y, const uint8_t* u,
                            const uint8_t* v) {
    for (int32_t i = 0; i < byteCount; i += 64, host += 64, y += 32, u += 16, v += 16) {
        // Interleaving 16 U with 16 V rebuilds the 32 chroma bytes in pair order, the low half for
        // the first 16 pixels and the high half for the rest.
        __m128i cu = LoadA(u), cv = LoadA(v);
        JoinStep<IsUYVY>(host, LoadA(y), LoadA(y + 16), _mm_unpacklo_epi8(cu, cv), _mm_unpackhi_epi8(cu, cv));
    }
}

template <bool IsUYVY>
void UndecorrJoinKernelYUY2(uint8_t* host, int32_t byteCount, const uint8_t* y) {
    // 128 is the zero point of 8-bit chroma, so the decoded picture is grey.
    const __m128i neutral = _mm_set1_epi8(char(0x80));
    for (int32_t i = 0; i < byteCount; i += 64, host += 64, y += 32)
        JoinStep<IsUYVY>(host, LoadA(y), LoadA(y + 16), neutral, neutral);
}

// The kernel bodies are visible only here, so each variant has to be instantiated for other
// translation units to link against it.
template void DecorrSplitKernelYUY2<false>(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*);
template void DecorrSplitKernelYUY2<true>(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*);
template void DecorrSplitKernelYUY2<false>(const uint8_t*, int32_t, uint8_t*);
template void DecorrSplitKernelYUY2<true>(const uint8_t*, int32_t, uint8_t*);
template void UndecorrJoinKernelYUY2<false>(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*);
template void UndecorrJoinKernelYUY2<true>(uint8_t*, int32_t, const uint8_t*, const uint8_t*, const uint8_t*);
template void UndecorrJoinKernelYUY2<false>(uint8_t*, int32_t, const uint8_t*);
template void UndecorrJoinKernelYUY2<true>(uint8_t*, int32_t, const uint8_t*);

// The layout is the same for both directions. It relies on host pointer and stride being multiples
// of 4, so that the divisions by 2 and 4 below are exact.
template <bool IsUYVY, bool LumaOnly>
void TImgProcFrontend_YUY2_UYVY<IsUYVY, LumaOnly>::LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width,
                                                                       int32_t height, uint8_t* workBase,
                                                                       PlaneRef internalPlanes[4], bool,
                                                                       bool) const {
    const int32_t pitch = hostPlanes[0].stride;
    // Drops whole 64-byte blocks of host padding but keeps the stride's remainder modulo 64, so
    // plane rows shift against alignment just as host rows do. For width 1920, a pitch of 4096
    // gives 4096 - 64 * 4 = 3840, while 3900 stays 3900.
    const int32_t d = pitch - 64 * ((pitch - 2 * width) / 64);
    // Bytes from the first host row to its 64-byte boundary. They cover g / 2 luma samples and g /
    // 4 samples of each chroma plane.
    const int32_t g = int32_t((0 - reinterpret_cast<uintptr_t>(hostPlanes[0].data)) & 63);
    const int32_t qY = g / 2, qC = g / 4;
    for (int i = 0; i < 4; ++i)
        internalPlanes[i] = PlaneRef{};
    // Aligns the sample at offset qY rather than the plane start. Rounding happens before qY is
    // subtracted, so the plane never begins below workBase.
    uint8_t* p0 = RoundUp1024(workBase + qY) - qY;
    // Each chroma plane starts after the rows of the plane before it. The added 256 and 512 are
    // multiples of 16, so alignment holds while the matching points of the three planes differ
    // modulo 1024.
    uint8_t* p1 = RoundUp1024(p0 + ptrdiff_t(d / 2) * height + qC) - qC + 256;
    uint8_t* p2 = RoundUp1024(p1 + ptrdiff_t(d / 4) * height + qC) - qC + 512;
    internalPlanes[0].data = p0;
    internalPlanes[0].stride = d / 2;
    internalPlanes[1].data = p1;
    internalPlanes[1].stride = d / 4;
    internalPlanes[2].data = p2;
    internalPlanes[2].stride = d / 4;
}

template <bool IsUYVY, bool LumaOnly>
void TImgProcFrontend_YUY2_UYVY<IsUYVY, LumaOnly>::ToInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                             int32_t rows,
                                                             const PlaneRef internalPlanes[4]) const {
    using O = PairOrder<IsUYVY>;
    // Two bytes per pixel on average: a 4-byte pair carries two luma samples and one U and one V.
    const int32_t rowBytes = 2 * width;
    if (rows <= 0 || width <= 0)
        return;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* h = hostPlanes[0].data + ptrdiff_t(r) * hostPlanes[0].stride;
        uint8_t* y = internalPlanes[0].data + ptrdiff_t(r) * internalPlanes[0].stride;
        uint8_t* u = LumaOnly ? nullptr : internalPlanes[1].data + ptrdiff_t(r) * internalPlanes[1].stride;
        uint8_t* v = LumaOnly ? nullptr : internalPlanes[2].data + ptrdiff_t(r) * internalPlanes[2].stride;
        // Scalar path over whole pairs, with k0 and count in pairs from the row start; pair k owns
        // host bytes 4k to 4k + 3, luma 2k and 2k + 1, and chroma k.
        auto pairs = [&](int32_t k0, int32_t count) {
            for (int32_t k = k0; k < k0 + count; ++k) {
                const uint8_t* q = h + 4 * k;
                y[2 * k] = q[O::y0];
                y[2 * k + 1] = q[O::y1];
                if constexpr (!LumaOnly) {
                    u[k] = q[O::u];
                    v[k] = q[O::v];
                }
            }
        };
        // The cut is made anew for each row, because a stride that is not a multiple of 64 moves
        // the boundary.
        const RowCut c = CutRow(h, rowBytes);
        // Rounding up matters for an odd width, where the last pair is half covered: width 5 gives
        // 10 bytes and 3 pairs, so row and planes need room for the sixth pixel.
        pairs(0, (c.head + 3) / 4);
        if constexpr (LumaOnly)
            DecorrSplitKernelYUY2<IsUYVY>(h + c.head, c.bulk, y + c.head / 2);
        else
            DecorrSplitKernelYUY2<IsUYVY>(h + c.head, c.bulk, y + c.head / 2, u + c.head / 4, v + c.head / 4);
        // Head and bulk are multiples of 4 whenever there is a bulk, so the tail resumes exactly
        // at the next pair.
        pairs((c.head + c.bulk) / 4, (c.tail + 3) / 4);
    }
}

// Mirror of ToInternal with the same cut and offsets, so the planes must have the layout made for
// this host buffer.
template <bool IsUYVY, bool LumaOnly>
void TImgProcFrontend_YUY2_UYVY<IsUYVY, LumaOnly>::FromInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                               int32_t rows,
                                                               const PlaneRef internalPlanes[4]) const {
    using O = PairOrder<IsUYVY>;
    const int32_t rowBytes = 2 * width;
    if (rows <= 0 || width <= 0)
        return;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* h = hostPlanes[0].data + ptrdiff_t(r) * hostPlanes[0].stride;
        const uint8_t* y = internalPlanes[0].data + ptrdiff_t(r) * internalPlanes[0].stride;
        const uint8_t* u = LumaOnly ? nullptr : internalPlanes[1].data + ptrdiff_t(r) * internalPlanes[1].stride;
        const uint8_t* v = LumaOnly ? nullptr : internalPlanes[2].data + ptrdiff_t(r) * internalPlanes[2].stride;
        auto pairs = [&](int32_t k0, int32_t count) {
            for (int32_t k = k0; k < k0 + count; ++k) {
                uint8_t* q = h + 4 * k;
                q[O::y0] = y[2 * k];
                q[O::y1] = y[2 * k + 1];
                if constexpr (LumaOnly) {
                    q[O::u] = 128;
                    q[O::v] = 128;
                } else {
                    q[O::u] = u[k];
                    q[O::v] = v[k];
                }
            }
        };
        // The join kernel streams to the host, so its destination has to start on the boundary
        // found here; the scalar pairs around it use ordinary stores.
        const RowCut c = CutRow(h, rowBytes);
        pairs(0, (c.head + 3) / 4);
        if constexpr (LumaOnly)
            UndecorrJoinKernelYUY2<IsUYVY>(h + c.head, c.bulk, y + c.head / 2);
        else
            UndecorrJoinKernelYUY2<IsUYVY>(h + c.head, c.bulk, y + c.head / 2, u + c.head / 4, v + c.head / 4);
        pairs((c.head + c.bulk) / 4, (c.tail + 3) / 4);
    }
}

// These match the extern template declarations in the header, which stop other units from
// instantiating the class themselves.
template class TImgProcFrontend_YUY2_UYVY<false, false>;
template class TImgProcFrontend_YUY2_UYVY<false, true>;
template class TImgProcFrontend_YUY2_UYVY<true, false>;
template class TImgProcFrontend_YUY2_UYVY<true, true>;

} // namespace zl
