#pragma once
#include <cstdint>
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// One 32-bit word per pixel holding 10-bit B, G and R: bits 0-29 (R210) or
// bits 2-31 (R10K), stored big-endian or little-endian. Coded as
// B-G, G, R-G at 10 bits; the two spare bits decode as 0.
template <bool IsR10K, bool LittleEndian>
class TImgProcFrontend_R210_R10K final : public TImgProcFrontendPlanes<short, 10, 3, 3> {
public:
    TImgProcFrontend_R210_R10K()
        : TImgProcFrontendPlanes<short, 10, 3, 3>(
              SamePlanes(1, {.bytesPerGroup = 4, .strideAlign = 256, .pointerAlign = 4}, HOST_FLIP)) {}
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

extern template class TImgProcFrontend_R210_R10K<false, false>;
extern template class TImgProcFrontend_R210_R10K<true, false>;
extern template class TImgProcFrontend_R210_R10K<false, true>;
extern template class TImgProcFrontend_R210_R10K<true, true>;

} // namespace zl
