#pragma once
#include <cstdint>
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Bulk kernels of the packed 4:2:2 layouts: byteCount host bytes (a multiple
// of 64) at a time, 32 pixels per step. Host and plane pointers must be
// 16-byte aligned. The join writes the host with streaming stores.
template <bool IsUYVY>
void DecorrSplitKernelYUY2(const uint8_t* host, int32_t byteCount, uint8_t* y, uint8_t* u, uint8_t* v);
template <bool IsUYVY>
void DecorrSplitKernelYUY2(const uint8_t* host, int32_t byteCount, uint8_t* y);
template <bool IsUYVY>
void UndecorrJoinKernelYUY2(uint8_t* host, int32_t byteCount, const uint8_t* y, const uint8_t* u,
                            const uint8_t* v);
template <bool IsUYVY>
void UndecorrJoinKernelYUY2(uint8_t* host, int32_t byteCount, const uint8_t* y);

// Frontend of YUY2 (Y U Y V) and UYVY (U Y V Y). The internal planes are laid
// out so that, in every row, the plane positions matching the host row's first
// 64-byte boundary are vector aligned. The luma-only instances code Y alone
// and write 128 into every chroma byte when decoding.
template <bool IsUYVY, bool LumaOnly>
class TImgProcFrontend_YUY2_UYVY final : public TImgProcFrontendPlanes<unsigned char, 8, 3, LumaOnly ? 1 : 3, 2, 1> {
public:
    TImgProcFrontend_YUY2_UYVY()
        : TImgProcFrontendPlanes<unsigned char, 8, 3, LumaOnly ? 1 : 3, 2, 1>(
              SamePlanes(1, {.bytesPerGroup = 4, .pixelsPerGroup = 2, .strideAlign = 4, .pointerAlign = 4})) {}
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                              PlaneRef internalPlanes[4], bool flip, bool encoding) const override;
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

extern template class TImgProcFrontend_YUY2_UYVY<false, false>;
extern template class TImgProcFrontend_YUY2_UYVY<false, true>;
extern template class TImgProcFrontend_YUY2_UYVY<true, false>;
extern template class TImgProcFrontend_YUY2_UYVY<true, true>;

} // namespace zl
