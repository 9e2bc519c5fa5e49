/*
 * Converts between semi-planar hosts, whose samples sit in the top 10 bits of 16-bit words, and
 * planes of right-aligned 10-bit samples. Encoding shifts luma down by 6 and splits interleaved
 * chroma rows into U and V planes. Decoding treats luma differently: the layout step points
 * internal plane 0 at the host's luma plane, so FromInternal only widens those rows in place.
 * LayoutInternalPlanes therefore has to run with encoding false before decoding. The luma-only
 * variant skips chroma when encoding and writes a constant when decoding.
 */
#include "imgproc/TImgProcFrontend_Px1x.h"
#include "imgproc/TImgProcFrontend_YUVP.h"
#include <emmintrin.h>
#include <algorithm>
#include <cstddef>

namespace zl {
namespace px1x {
namespace {

// The host side reaches a 16-byte boundary before the vector part when its
// alignment allows; the accesses stay unaligned so any 2-byte alignment works.
inline __m128i LoadU(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreU(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Units of unitBytes before the first 16-byte boundary of p, at most count.
inline int32_t HeadUnits(const void* p, int32_t unitBytes, int32_t count) {
    // The byte gap is rounded up to whole units, so a host that is not unit-aligned ends just past
    // the boundary: with p at 6 mod 16, 10 bytes are missing and 3 pairs of 4 bytes are taken,
    // landing 2 bytes beyond it.
    int32_t bytes = int32_t((0 - reinterpret_cast<uintptr_t>(p)) & 15);
    return std::min((bytes + unitBytes - 1) / unitBytes, count);
}

} // namespace

void SplitChromaRow(const uint16_t* host, uint16_t* u, uint16_t* v, int32_t pairs) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    int32_t k = 0;
    for (const int32_t head = HeadUnits(host, 4, pairs); k < head; ++k) {
        u[k] = uint16_t(host[2 * k] >> 6);
        v[k] = uint16_t(host[2 * k + 1] >> 6);
    }
    for (; k + 8 <= pairs; k += 8) {
        // After the shift no sample exceeds 1023, so the signed saturation of the packs below
        // changes nothing. In a 32-bit lane U is the low half and V the high half.
        __m128i a = _mm_srli_epi16(LoadU(host + 2 * k), 6);
        __m128i b = _mm_srli_epi16(LoadU(host + 2 * k + 8), 6);
        StoreU(u + k, _mm_packs_epi32(_mm_and_si128(a, low), _mm_and_si128(b, low)));
        StoreU(v + k, _mm_packs_epi32(_mm_srli_epi32(a, 16), _mm_srli_epi32(b, 16)));
    }
    for (; k < pairs; ++k) {
        u[k] = uint16_t(host[2 * k] >> 6);
        v[k] = uint16_t(host[2 * k + 1] >> 6);
    }
}

void JoinChromaRow(uint16_t* host, const uint16_t* u, const uint16_t* v, int32_t pairs) {
    int32_t k = 0;
    for (const int32_t head = HeadUnits(host, 4, pairs); k < head; ++k) {
        host[2 * k] = uint16_t(u[k] << 6);
        host[2 * k + 1] = uint16_t(v[k] << 6);
    }
    for (; k + 8 <= pairs; k += 8) {
        // The shift leaves the low six bits zero: 1023 becomes 65472. Unpacking low, then high,
        // restores the U V order for pairs 0 to 3 and 4 to 7.
        __m128i cu = _mm_slli_epi16(LoadU(u + k), 6), cv = _mm_slli_epi16(LoadU(v + k), 6);
        StoreU(host + 2 * k, _mm_unpacklo_epi16(cu, cv));
        StoreU(host + 2 * k + 8, _mm_unpackhi_epi16(cu, cv));
    }
    for (; k < pairs; ++k) {
        host[2 * k] = uint16_t(u[k] << 6);
        host[2 * k + 1] = uint16_t(v[k] << 6);
    }
}

} // namespace px1x

namespace {
inline uint16_t* RowOf(const PlaneRef& p, int32_t r) {
    return reinterpret_cast<uint16_t*>(p.data + ptrdiff_t(r) * p.stride);
}
} // namespace

template <int Bits, int HSub, int VSub, bool LumaOnly>
void TImgProcFrontend_Px1x<Bits, HSub, VSub, LumaOnly>::LayoutInternalPlanes(const PlaneRef hostPlanes[4],
                                                                            int32_t width, int32_t height,
                                                                            uint8_t* workBase,
                                                                            PlaneRef internalPlanes[4], bool flip,
                                                                            bool encoding) const {
    ImgProcFrontend::LayoutInternalPlanes(hostPlanes, width, height, workBase, internalPlanes, flip, encoding);
    // This must follow the base call, which is handed the same entries and could overwrite the
    // override.
    if (!encoding) {
        internalPlanes[0].data = hostPlanes[0].data;
        internalPlanes[0].stride = hostPlanes[0].stride;
    }
}

template <int Bits, int HSub, int VSub, bool LumaOnly>
void TImgProcFrontend_Px1x<Bits, HSub, VSub, LumaOnly>::ToInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                                  int32_t rows,
                                                                  const PlaneRef internalPlanes[4]) const {
    if (rows <= 0 || width <= 0)
        return;
    for (int32_t r = 0; r < rows; ++r)
        words16::ShiftDown6Row(RowOf(hostPlanes[0], r), RowOf(internalPlanes[0], r), width);
    if constexpr (!LumaOnly) {
        // 16 luma rows go with 16 chroma rows for VSub 1 and with 8 for VSub 2.
        const int32_t chromaRows = rows / VSub;
        for (int32_t j = 0; j < chromaRows; ++j)
            px1x::SplitChromaRow(RowOf(hostPlanes[1], j), RowOf(internalPlanes[1], j), RowOf(internalPlanes[2], j),
                                 width / 2);
    }
}

template <int Bits, int HSub, int VSub, bool LumaOnly>
void TImgProcFrontend_Px1x<Bits, HSub, VSub, LumaOnly>::FromInternal(const PlaneRef hostPlanes[4], int32_t width,
                                                                    int32_t rows,
                                                                    const PlaneRef internalPlanes[4]) const {
    if (rows <= 0 || width <= 0)
        return;
    for (int32_t r = 0; r < rows; ++r)
        words16::WidenRowInPlace<false>(RowOf(hostPlanes[0], r), width);
    const int32_t chromaRows = rows / VSub;
    for (int32_t j = 0; j < chromaRows; ++j) {
        // 0x8000 is 512 << 6, mid-scale chroma, so a luma-only picture decodes as grey. The count
        // is in words, two per pair.
        if constexpr (LumaOnly)
            words16::FillRow(RowOf(hostPlanes[1], j), 0x8000, 2 * (width / 2));
        else
            px1x::JoinChromaRow(RowOf(hostPlanes[1], j), RowOf(internalPlanes[1], j), RowOf(internalPlanes[2], j),
                                width / 2);
    }
}

// These must match the extern template lines of the header, since the member bodies are defined
// here; a further combination needs both.
template class TImgProcFrontend_Px1x<10, 2, 1, false>;
template class TImgProcFrontend_Px1x<10, 2, 1, true>;
template class TImgProcFrontend_Px1x<10, 2, 2, false>;
template class TImgProcFrontend_Px1x<10, 2, 2, true>;

} // namespace zl
