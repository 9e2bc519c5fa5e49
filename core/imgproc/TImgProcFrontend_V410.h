#pragma once
#include <cstdint>
#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Row kernels of V410 (one little-endian word per pixel: U at bit 2, Y at bit
// 12, V at bit 22). Rows longer than 8 pixels reach a 16-byte boundary of the
// host row with single pixels and then go 8 pixels per vector step. u and v
// are null for the luma-only forms, which join with 512.
namespace v410 {
void SplitRow(const uint8_t* host, int32_t width, uint16_t* y, uint16_t* u, uint16_t* v);
void JoinRow(uint8_t* host, int32_t width, const uint16_t* y, const uint16_t* u, const uint16_t* v);
} // namespace v410

// Frontend of packed 10-bit 4:4:4 V410; rows may run bottom-up through
// negative pitches.
template <bool LumaOnly>
class TImgProcFrontend_V410 final : public ImgProcFrontend {
public:
    TImgProcFrontend_V410() {
        if constexpr (LumaOnly)
            activeBackend = &grey_;
        else
            activeBackend = &yuv_;
        hostBackend = &yuv_;
    }
    int32_t HostPlaneCount() const override { return 1; }
    int32_t HostStrideAlign(int32_t) const override { return 4; }
    int32_t RequiredPointerAlign(int32_t) const override { return 4; }
    int32_t BytesPerGroup(int32_t) const override { return 4; }
    int32_t PixelsPerGroup(int32_t) const override { return 1; }
    int32_t HostPlaneWidth(int32_t, int32_t width) const override { return width; }
    int32_t HostPlaneRows(int32_t, int32_t height) const override { return height; }
    bool SupportsFlip() const override { return true; }
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;

private:
    TImgProcBackend<short, 10, 3, 1, 1> yuv_;
    TImgProcBackend<short, 10, 1, 1, 1> grey_;
};

extern template class TImgProcFrontend_V410<false>;
extern template class TImgProcFrontend_V410<true>;

} // namespace zl
