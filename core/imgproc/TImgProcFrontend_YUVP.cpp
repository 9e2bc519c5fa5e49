/*
 * Moves planar 16-bit samples between host planes and internal planes, shifting by 6 bits where
 * host and coded depths differ. When encoding such formats, the internal planes lie in the work
 * area and ToInternal fills them with shifted-down copies, leaving the host planes unchanged. When
 * decoding, or when depths match, the internal planes are the host planes themselves, so
 * FromInternal widens samples in place. Luma-only output also gets neutral chroma. The layout must
 * be made before either conversion.
 */
#include "imgproc/TImgProcFrontend_YUVP.h"
#include <emmintrin.h>
#include <algorithm>
#include <cstddef>

namespace zl {
namespace words16 {
namespace {

inline __m128i LoadU(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreU(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline int32_t HeadWords(const uint16_t* p, int32_t count) {
    // An address ending in 6 is 10 bytes, or 5 words, short of the boundary; min covers rows
    // shorter than that.
    return std::min(int32_t(((0 - reinterpret_cast<uintptr_t>(p)) & 15) / 2), count);
}

template <bool Replicate>
inline uint16_t Widen(uint16_t v) {
    // Replicating the top four bits lets full scale reach full scale: 1023 becomes 65472 | 63 =
    // 65535, against 65472 with the plain shift.
    return Replicate ? uint16_t((v << 6) | (v >> 4)) : uint16_t(v << 6);
}

} // namespace

void ShiftDown6Row(const uint16_t* src, uint16_t* dst, int32_t count) {
    int32_t x = 0;
    for (const int32_t head = HeadWords(src, count); x < head; ++x)
        dst[x] = uint16_t(src[x] >> 6);
    // The shift is unsigned, so 0x8000 becomes 512 rather than a negative value; the low six bits
    // are dropped.
    for (; x + 8 <= count; x += 8)
        StoreU(dst + x, _mm_srli_epi16(LoadU(src + x), 6));
    for (; x < count; ++x)
        dst[x] = uint16_t(src[x] >> 6);
}

template <bool Replicate>
void WidenRowInPlace(uint16_t* row, int32_t count) {
    // The three loops together widen each word exactly once; a second call on the same row would
    // shift it again.
    int32_t x = 0;
    for (const int32_t head = HeadWords(row, count); x < head; ++x)
        row[x] = Widen<Replicate>(row[x]);
    for (; x + 8 <= count; x += 8) {
        __m128i v = LoadU(row + x);
        __m128i w = _mm_slli_epi16(v, 6);
        // Takes the low bits from v, not from the shifted w, and must agree with Widen or samples
        // would differ between vector and single steps.
        if constexpr (Replicate)
            w = _mm_or_si128(w, _mm_srli_epi16(v, 4));
        StoreU(row + x, w);
    }
    for (; x < count; ++x)
        row[x] = Widen<Replicate>(row[x]);
}

template void WidenRowInPlace<false>(uint16_t*, int32_t);
template void WidenRowInPlace<true>(uint16_t*, int32_t);

void FillRow(uint16_t* row, uint16_t value, int32_t count) {
    // The cast only suits the intrinsic's signed parameter; 0x8000 keeps its bit pattern in each
    // lane.
    const __m128i fill = _mm_set1_epi16(short(value));
    int32_t x = 0;
    for (const int32_t head = HeadWords(row, count); x < head; ++x)
        row[x] = value;
    for (; x + 8 <= count; x += 8)
        StoreU(row + x, fill);
    for (; x < count; ++x)
        row[x] = value;
}

} // namespace words16

namespace {
inline uint16_t* RowOf(const PlaneRef& p, int32_t r) {
    return reinterpret_cast<uint16_t*>(p.data + ptrdiff_t(r) * p.stride);
}
} // namespace

template <int HostBits, int CodedBits, int Planes, int HSub, int VSub, bool LumaOnly, bool ReplicateLowBits>
void TImgProcFrontend_YUVP<HostBits, CodedBits, Planes, HSub, VSub, LumaOnly, ReplicateLowBits>::LayoutInternalPlanes(
    const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase, PlaneRef internalPlanes[4],
    bool flip, bool encoding) const {
    if (HostBits != CodedBits && encoding) {
        ImgProcFrontend::LayoutInternalPlanes(hostPlanes, width, height, workBase, internalPlanes, flip, encoding);
        return;
    }
    // Sharing the host planes saves a copy, but anything written to the internal planes then lands
    // in host memory.
    for (int i = 0; i < 4; ++i)
        internalPlanes[i] = hostPlanes[i];
}

template <int HostBits, int CodedBits, int Planes, int HSub, int VSub, bool LumaOnly, bool ReplicateLowBits>
void TImgProcFrontend_YUVP<HostBits, CodedBits, Planes, HSub, VSub, LumaOnly, ReplicateLowBits>::ToInternal(
    const PlaneRef hostPlanes[4], int32_t width, int32_t rows, const PlaneRef internalPlanes[4]) const {
    // The fixed shift fits depths six bits apart, such as 16 and 10. Equal depths compile to an
    // empty body because the planes are shared.
    if constexpr (HostBits != CodedBits) {
        if (rows <= 0 || width <= 0)
            return;
        for (int32_t r = 0; r < rows; ++r)
            words16::ShiftDown6Row(RowOf(hostPlanes[0], r), RowOf(internalPlanes[0], r), width);
        if constexpr (Planes == 3 && !LumaOnly) {
            // Halved chroma sizes round down: a width of 7 gives 3 chroma samples.
            const int32_t cw = HSub == 1 ? width : width / 2, cr = VSub == 1 ? rows : rows / 2;
            for (int i = 1; i <= 2; ++i)
                for (int32_t r = 0; r < cr; ++r)
                    words16::ShiftDown6Row(RowOf(hostPlanes[i], r), RowOf(internalPlanes[i], r), cw);
        }
    }
}

template <int HostBits, int CodedBits, int Planes, int HSub, int VSub, bool LumaOnly, bool ReplicateLowBits>
void TImgProcFrontend_YUVP<HostBits, CodedBits, Planes, HSub, VSub, LumaOnly, ReplicateLowBits>::FromInternal(
    const PlaneRef hostPlanes[4], int32_t width, int32_t rows, const PlaneRef[4]) const {
    if (rows <= 0 || width <= 0)
        return;
    const int32_t cw = HSub == 1 ? width : width / 2, cr = VSub == 1 ? rows : rows / 2;
    // The samples to widen already sit in the host planes, which is why the internal planes
    // parameter is unnamed.
    if constexpr (HostBits != CodedBits) {
        for (int32_t r = 0; r < rows; ++r)
            words16::WidenRowInPlace<ReplicateLowBits>(RowOf(hostPlanes[0], r), width);
        if constexpr (Planes == 3 && !LumaOnly)
            for (int i = 1; i <= 2; ++i)
                for (int32_t r = 0; r < cr; ++r)
                    words16::WidenRowInPlace<ReplicateLowBits>(RowOf(hostPlanes[i], r), cw);
    }
    if constexpr (LumaOnly) {
        // Mid-scale at host depth: 512 when both depths are 10, or 512 << 6 = 0x8000 after
        // widening.
        const uint16_t neutral = HostBits == CodedBits ? uint16_t(1u << (CodedBits - 1)) : uint16_t(0x8000);
        for (int i = 1; i <= 2; ++i)
            for (int32_t r = 0; r < cr; ++r)
                words16::FillRow(RowOf(hostPlanes[i], r), neutral, cw);
    }
}

#define ZL_YUVP_DEFINE(hb, cb, p, hs, vs, lo, rep) template class TImgProcFrontend_YUVP<hb, cb, p, hs, vs, lo, rep>;
// Applies the macro above to each parameter set in the list. The member bodies live in this source
// file, so a set used elsewhere needs its instantiation here to link.
ZL_YUVP_INSTANCES(ZL_YUVP_DEFINE)
#undef ZL_YUVP_DEFINE

} // namespace zl
