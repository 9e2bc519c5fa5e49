#pragma once
#include <cstdint>
#include "coding/TImgProcBackend16_Bayer.h"
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Raw 12-bit mosaic, eight photosites packed into three little-endian 32-bit
// words per 12-byte group (first photosite in the top bits of the first
// word). Pattern picks the 2x2 cell order: 111 GBRG, 222 GRBG, 333 BGGR.
// Rows are converted in pairs, one cell row at a time; a lone last row of a
// band is converted by itself.
template <int Pattern>
class TImgProcFrontend_Bayer_12_Packed final : public ImgProcFrontend {
    static_assert(Pattern == 111 || Pattern == 222 || Pattern == 333, "cell order");

public:
    TImgProcFrontend_Bayer_12_Packed()
        : ImgProcFrontend(
              SamePlanes(1, {.bytesPerGroup = 12, .pixelsPerGroup = 8, .strideAlign = 4, .pointerAlign = 4})) {
        activeBackend = &backend_;
        hostBackend = &backend_;
    }
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;

private:
    TImgProcBackend16_Bayer<12> backend_;
};

extern template class TImgProcFrontend_Bayer_12_Packed<111>;
extern template class TImgProcFrontend_Bayer_12_Packed<222>;
extern template class TImgProcFrontend_Bayer_12_Packed<333>;

} // namespace zl
