#pragma once
#include <cstdint>
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Row kernels of the semi-planar layouts: samples sit in the top 10 bits of
// 16-bit words, chroma rows interleave U and V. Any 2-byte alignment works.
// Luma rows use the word kernels of the planar 16-bit frontends.
namespace px1x {
void SplitChromaRow(const uint16_t* host, uint16_t* u, uint16_t* v, int32_t pairs);  // u, v = host >> 6
void JoinChromaRow(uint16_t* host, const uint16_t* u, const uint16_t* v, int32_t pairs);
} // namespace px1x

// Frontend of P210 (VSub 1) and P010 (VSub 2). Decoding reconstructs luma in
// the caller's luma plane and shifts it up in place.
template <int Bits, int HSub, int VSub, bool LumaOnly>
class TImgProcFrontend_Px1x final : public TImgProcFrontendPlanes<short, Bits, 3, LumaOnly ? 1 : 3, HSub, VSub> {
    static_assert(Bits == 10 && HSub == 2, "semi-planar hosts carry 10-bit 4:2:x samples");

public:
    // a luma plane of words and a plane of U V word pairs
    TImgProcFrontend_Px1x()
        : TImgProcFrontendPlanes<short, Bits, 3, LumaOnly ? 1 : 3, HSub, VSub>(
              LumaChroma(2, {.bytesPerGroup = 2, .strideAlign = 4, .pointerAlign = 4},
                         {.bytesPerGroup = 4, .strideAlign = 4, .pointerAlign = 4, .hsub = HSub, .vsub = VSub})) {}
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                              PlaneRef internalPlanes[4], bool flip, bool encoding) const override;
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

extern template class TImgProcFrontend_Px1x<10, 2, 1, false>;
extern template class TImgProcFrontend_Px1x<10, 2, 1, true>;
extern template class TImgProcFrontend_Px1x<10, 2, 2, false>;
extern template class TImgProcFrontend_Px1x<10, 2, 2, true>;

} // namespace zl
