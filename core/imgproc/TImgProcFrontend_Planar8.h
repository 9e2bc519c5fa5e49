#pragma once
#include <cstdint>
#include <utility>
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Planar hosts with one byte per sample: the host planes are the internal
// planes, so there is nothing to split or join. The layout hands the host
// descriptors on (chroma as U, V whatever the host's order); the engine
// predicts straight from them when compressing (never writing them) and
// decodes straight into them when decompressing. Chroma planes are
// subsampled by Sub in both directions.
template <int Planes, int Sub, bool HostOrderVU>
class TImgProcFrontend_Planar8 final : public TImgProcFrontendPlanes<unsigned char, 8, Planes, Planes, Sub, Sub> {
public:
    TImgProcFrontend_Planar8()
        : TImgProcFrontendPlanes<unsigned char, 8, Planes, Planes, Sub, Sub>(
              LumaChroma(Planes, {}, {.hsub = Sub, .vsub = Sub})) {}
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t, int32_t, uint8_t*, PlaneRef internalPlanes[4],
                              bool, bool) const override {
        for (int i = 0; i < 4; ++i)
            internalPlanes[i] = hostPlanes[i];
        if constexpr (HostOrderVU)
            std::swap(internalPlanes[1], internalPlanes[2]);
    }
    void ToInternal(const PlaneRef[4], int32_t, int32_t, const PlaneRef[4]) const override {}
    void FromInternal(const PlaneRef[4], int32_t, int32_t, const PlaneRef[4]) const override {}
};

using ImgProcFrontend_Y8 = TImgProcFrontend_Planar8<1, 1, false>;   // one grey plane
using ImgProcFrontend_I420 = TImgProcFrontend_Planar8<3, 2, false>; // Y, U, V; chroma at half width and height
using ImgProcFrontend_YV12 = TImgProcFrontend_Planar8<3, 2, true>;  // as I420, host chroma in the order V, U
using ImgProcFrontend_I444 = TImgProcFrontend_Planar8<3, 1, false>; // Y, U, V at full resolution
using ImgProcFrontend_YV24 = TImgProcFrontend_Planar8<3, 1, true>;  // as I444, host chroma in the order V, U

} // namespace zl
