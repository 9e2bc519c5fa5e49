#pragma once
#include <cstdint>
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Common base of the planar host layouts that hold one 16-bit word per
// sample (planar YUV and planar GBR/GBRA): 2-byte groups of one pixel,
// 2-byte pointer and pitch alignment, rows always top-down.
class ImgProcFrontend_PlanarCommon16 : public ImgProcFrontend {
public:
    int32_t HostStrideAlign(int32_t) const override { return 2; }
    int32_t RequiredPointerAlign(int32_t) const override { return 2; }
    int32_t BytesPerGroup(int32_t) const override { return 2; }
    int32_t PixelsPerGroup(int32_t) const override { return 1; }
    bool SupportsFlip() const override { return false; }

protected:
    ImgProcFrontend_PlanarCommon16() = default;
};

} // namespace zl
