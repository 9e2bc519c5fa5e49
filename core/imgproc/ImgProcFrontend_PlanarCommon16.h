#pragma once
#include <cstdint>
#include "imgproc/ImgProcFrontend_Planar8.h"

namespace zl {

// Common base of the planar host layouts that hold one 16-bit word per
// sample (planar YUV and planar GBR/GBRA): 2-byte groups of one pixel and
// 2-byte pointer and pitch alignment; one pixel per group and top-down rows
// as for the byte planar layouts. Derived classes define their own plane
// geometry, layout and conversions.
class ImgProcFrontend_PlanarCommon16 : public ImgProcFrontend_PlanarCommon {
public:
    int32_t HostStrideAlign(int32_t) const override { return 2; }
    int32_t RequiredPointerAlign(int32_t) const override { return 2; }
    int32_t BytesPerGroup(int32_t) const override { return 2; }

protected:
    ImgProcFrontend_PlanarCommon16() = default;
};

} // namespace zl
