#pragma once
#include <cstdint>
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Row kernels on 16-bit words at any 2-byte alignment: a scalar head up to
// the first 16-byte boundary of the row being rewritten, 8 words per vector
// step, a scalar tail.
namespace words16 {
void ShiftDown6Row(const uint16_t* src, uint16_t* dst, int32_t count);        // dst = src >> 6
template <bool Replicate>
void WidenRowInPlace(uint16_t* row, int32_t count);  // v << 6, or (v << 6) | (v >> 4)
void FillRow(uint16_t* row, uint16_t value, int32_t count);
} // namespace words16

// Planar YUV and grey hosts with one 16-bit word per sample.
//
// HostBits 10: the host planes are the internal planes in both directions;
// only the luma-only decode writes anything (512 into the chroma planes).
// HostBits 16: encoding keeps the top 10 bits of each word in work-area
// planes; decoding reconstructs into the host planes and widens the samples
// in place (low bits zero, or replicated from the top bits for full-range
// streams); the luma-only decode fills chroma with 0x8000.
template <int HostBits, int CodedBits, int Planes, int HSub, int VSub, bool LumaOnly, bool ReplicateLowBits>
class TImgProcFrontend_YUVP final
    : public TImgProcFrontendPlanes<short, CodedBits, Planes, LumaOnly ? 1 : Planes, HSub, VSub> {
    static_assert(CodedBits == 10 && (HostBits == 10 || HostBits == 16), "10-bit coding of 10- or 16-bit hosts");
    static_assert(Planes == 1 || Planes == 3, "grey or three-plane YUV");
    static_assert(!LumaOnly || Planes == 3, "luma-only coding needs chroma planes to fill");

public:
    TImgProcFrontend_YUVP()
        : TImgProcFrontendPlanes<short, CodedBits, Planes, LumaOnly ? 1 : Planes, HSub, VSub>(
              LumaChroma(Planes, kWordPlane, kWordPlane.Subsampled(HSub, VSub))) {}
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                              PlaneRef internalPlanes[4], bool flip, bool encoding) const override;
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

#define ZL_YUVP_INSTANCES(X)                                                                                         \
    X(10, 10, 1, 1, 1, false, false)                                                                                 \
    X(10, 10, 3, 1, 1, false, false)                                                                                 \
    X(10, 10, 3, 1, 1, true, false)                                                                                  \
    X(10, 10, 3, 2, 1, false, false)                                                                                 \
    X(10, 10, 3, 2, 1, true, false)                                                                                  \
    X(10, 10, 3, 2, 2, false, false)                                                                                 \
    X(10, 10, 3, 2, 2, true, false)                                                                                  \
    X(16, 10, 1, 1, 1, false, false)                                                                                 \
    X(16, 10, 1, 1, 1, false, true)                                                                                  \
    X(16, 10, 3, 1, 1, false, false)                                                                                 \
    X(16, 10, 3, 1, 1, false, true)                                                                                  \
    X(16, 10, 3, 1, 1, true, false)                                                                                  \
    X(16, 10, 3, 1, 1, true, true)                                                                                   \
    X(16, 10, 3, 2, 1, false, false)                                                                                 \
    X(16, 10, 3, 2, 1, false, true)                                                                                  \
    X(16, 10, 3, 2, 1, true, false)                                                                                  \
    X(16, 10, 3, 2, 1, true, true)                                                                                   \
    X(16, 10, 3, 2, 2, false, false)                                                                                 \
    X(16, 10, 3, 2, 2, false, true)                                                                                  \
    X(16, 10, 3, 2, 2, true, false)                                                                                  \
    X(16, 10, 3, 2, 2, true, true)

#define ZL_YUVP_EXTERN(hb, cb, p, hs, vs, lo, rep) extern template class TImgProcFrontend_YUVP<hb, cb, p, hs, vs, lo, rep>;
ZL_YUVP_INSTANCES(ZL_YUVP_EXTERN)
#undef ZL_YUVP_EXTERN

} // namespace zl
