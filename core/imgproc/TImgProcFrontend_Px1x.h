#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"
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
class TImgProcFrontend_Px1x final : public ImgProcFrontend {
    static_assert(Bits == 10 && HSub == 2, "semi-planar hosts carry 10-bit 4:2:x samples");

public:
    TImgProcFrontend_Px1x() {
        if constexpr (LumaOnly)
            activeBackend = &grey_;
        else
            activeBackend = &yuv_;
        hostBackend = &yuv_;
    }
    int32_t HostPlaneCount() const override { return 2; }
    int32_t HostStrideAlign(int32_t) const override { return 4; }
    int32_t RequiredPointerAlign(int32_t) const override { return 4; }
    int32_t BytesPerGroup(int32_t plane) const override { return plane == 0 ? 2 : 4; }
    int32_t PixelsPerGroup(int32_t) const override { return 1; }
    int32_t HostPlaneWidth(int32_t plane, int32_t width) const override { return plane == 0 ? width : width / 2; }
    int32_t HostPlaneRows(int32_t plane, int32_t height) const override {
        return (VSub == 1 || plane == 0) ? height : height / 2;
    }
    bool SupportsFlip() const override { return false; }
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                              PlaneRef internalPlanes[4], bool flip, bool encoding) const override;
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;

private:
    TImgProcBackend<short, Bits, 3, HSub, VSub> yuv_;
    TImgProcBackend<short, Bits, 1, 1, 1> grey_;
};

extern template class TImgProcFrontend_Px1x<10, 2, 1, false>;
extern template class TImgProcFrontend_Px1x<10, 2, 1, true>;
extern template class TImgProcFrontend_Px1x<10, 2, 2, false>;
extern template class TImgProcFrontend_Px1x<10, 2, 2, true>;

} // namespace zl
