#pragma once
#include <cstdint>
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Pixels of four little-endian floats B, G, R, A (or X), nominally 0..1,
// quantised to CodedBits and coded as B-G, G, R-G (, A). Planes is 3 for the
// X form (X decodes as 1.0) and 4 with alpha.
template <int Planes, int CodedBits>
class TImgProcFrontendFloat4 final : public TImgProcFrontendPlanes<short, CodedBits, 4, Planes> {
    static_assert(Planes == 3 || Planes == 4, "plane count");
    static_assert(CodedBits == 10 || CodedBits == 12 || CodedBits == 14, "coded depth");

public:
    static constexpr uint16_t kMask = uint16_t((1u << CodedBits) - 1);
    static constexpr float kScale = float(kMask);
    static constexpr float kReciprocal = 1.0f / float(kMask);

    TImgProcFrontendFloat4()
        : TImgProcFrontendPlanes<short, CodedBits, 4, Planes>(
              SamePlanes(1, {.bytesPerGroup = 16, .strideAlign = 16, .pointerAlign = 4}, HOST_FLIP)) {}
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

extern template class TImgProcFrontendFloat4<3, 10>;
extern template class TImgProcFrontendFloat4<3, 12>;
extern template class TImgProcFrontendFloat4<3, 14>;
extern template class TImgProcFrontendFloat4<4, 10>;
extern template class TImgProcFrontendFloat4<4, 12>;
extern template class TImgProcFrontendFloat4<4, 14>;

} // namespace zl
