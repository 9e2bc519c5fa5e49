#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Pixels of four little-endian floats B, G, R, A (or X), nominally 0..1,
// quantised to CodedBits and coded as B-G, G, R-G (, A). Planes is 3 for the
// X form (X decodes as 1.0) and 4 with alpha.
template <int Planes, int CodedBits>
class TImgProcFrontendFloat4 final : public ImgProcFrontend {
    static_assert(Planes == 3 || Planes == 4, "plane count");
    static_assert(CodedBits == 10 || CodedBits == 12 || CodedBits == 14, "coded depth");

public:
    static constexpr uint16_t kMask = uint16_t((1u << CodedBits) - 1);
    static constexpr float kScale = float(kMask);
    static constexpr float kReciprocal = 1.0f / float(kMask);

    TImgProcFrontendFloat4() {
        activeBackend = Planes == 4 ? static_cast<const ImgProcBackend*>(&backend4_)
                                    : static_cast<const ImgProcBackend*>(&backend3_);
        hostBackend = &backend4_;
    }
    TImgProcFrontendFloat4(const TImgProcFrontendFloat4&) = delete;
    TImgProcFrontendFloat4& operator=(const TImgProcFrontendFloat4&) = delete;

    int32_t HostPlaneCount() const override { return 1; }
    int32_t HostStrideAlign(int32_t) const override { return 16; }
    int32_t RequiredPointerAlign(int32_t) const override { return 4; }
    int32_t BytesPerGroup(int32_t) const override { return 16; }
    int32_t PixelsPerGroup(int32_t) const override { return 1; }
    int32_t HostPlaneWidth(int32_t, int32_t width) const override { return width; }
    int32_t HostPlaneRows(int32_t, int32_t rows) const override { return rows; }
    bool SupportsFlip() const override { return true; }

    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;

private:
    TImgProcBackend<short, CodedBits, 4, 1, 1> backend4_;
    TImgProcBackend<short, CodedBits, 3, 1, 1> backend3_;
};

extern template class TImgProcFrontendFloat4<3, 10>;
extern template class TImgProcFrontendFloat4<3, 12>;
extern template class TImgProcFrontendFloat4<3, 14>;
extern template class TImgProcFrontendFloat4<4, 10>;
extern template class TImgProcFrontendFloat4<4, 12>;
extern template class TImgProcFrontendFloat4<4, 14>;

} // namespace zl
