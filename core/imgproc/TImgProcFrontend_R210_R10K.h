#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// One 32-bit word per pixel holding 10-bit B, G and R: bits 0-29 (R210) or
// bits 2-31 (R10K), stored big-endian or little-endian. Coded as
// B-G, G, R-G at 10 bits; the two spare bits decode as 0.
template <bool IsR10K, bool LittleEndian>
class TImgProcFrontend_R210_R10K final : public ImgProcFrontend {
public:
    TImgProcFrontend_R210_R10K() {
        activeBackend = &backend_;
        hostBackend = &backend_;
    }
    TImgProcFrontend_R210_R10K(const TImgProcFrontend_R210_R10K&) = delete;
    TImgProcFrontend_R210_R10K& operator=(const TImgProcFrontend_R210_R10K&) = delete;

    int32_t HostPlaneCount() const override { return 1; }
    int32_t HostStrideAlign(int32_t) const override { return 256; }
    int32_t RequiredPointerAlign(int32_t) const override { return 4; }
    int32_t BytesPerGroup(int32_t) const override { return 4; }
    int32_t PixelsPerGroup(int32_t) const override { return 1; }
    int32_t HostPlaneWidth(int32_t, int32_t width) const override { return width; }
    int32_t HostPlaneRows(int32_t, int32_t rows) const override { return rows; }
    bool SupportsFlip() const override { return true; }

    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;

private:
    TImgProcBackend<short, 10, 3, 1, 1> backend_;
};

extern template class TImgProcFrontend_R210_R10K<false, false>;
extern template class TImgProcFrontend_R210_R10K<true, false>;
extern template class TImgProcFrontend_R210_R10K<false, true>;
extern template class TImgProcFrontend_R210_R10K<true, true>;

} // namespace zl
