#pragma once
#include <cstdint>
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Row kernels of V210: groups of 16 bytes (four little-endian words of three
// 10-bit fields) carrying 6 pixels. The split takes 48 pixels per vector
// step; u and v are null for the luma-only forms, which join with 512.
namespace v210 {
void SplitRow(const uint8_t* host, int32_t width, uint16_t* y, uint16_t* u, uint16_t* v);
void JoinRow(uint8_t* host, int32_t width, const uint16_t* y, const uint16_t* u, const uint16_t* v);
} // namespace v210

// Row kernels of V410 (one little-endian word per pixel: U at bit 2, Y at bit
// 12, V at bit 22). Rows longer than 8 pixels reach a 16-byte boundary of the
// host row with single pixels and then go 8 pixels per vector step. u and v
// are null for the luma-only forms, which join with 512.
namespace v410 {
void SplitRow(const uint8_t* host, int32_t width, uint16_t* y, uint16_t* u, uint16_t* v);
void JoinRow(uint8_t* host, int32_t width, const uint16_t* y, const uint16_t* u, const uint16_t* v);
} // namespace v410

// Frontend of packed 10-bit YUV: 4:2:2 V210 or 4:4:4 V410. Internal planes
// lie in the work area (default layout); rows may run bottom-up through
// negative pitches.
template <bool IsV410, bool LumaOnly>
class TImgProcFrontend_V210_V410 final
    : public TImgProcFrontendPlanes<short, 10, 3, LumaOnly ? 1 : 3, IsV410 ? 1 : 2, 1> {
public:
    TImgProcFrontend_V210_V410()
        : TImgProcFrontendPlanes<short, 10, 3, LumaOnly ? 1 : 3, IsV410 ? 1 : 2, 1>(SamePlanes(
              1,
              IsV410 ? HostPlaneGeometry{.bytesPerGroup = 4, .strideAlign = 4, .pointerAlign = 4}
                     : HostPlaneGeometry{.bytesPerGroup = 16, .pixelsPerGroup = 6, .strideAlign = 128,
                                         .pointerAlign = 4},
              HOST_FLIP)) {}
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

template <bool LumaOnly>
using TImgProcFrontend_V210 = TImgProcFrontend_V210_V410<false, LumaOnly>;
template <bool LumaOnly>
using TImgProcFrontend_V410 = TImgProcFrontend_V210_V410<true, LumaOnly>;

extern template class TImgProcFrontend_V210_V410<false, false>;
extern template class TImgProcFrontend_V210_V410<false, true>;
extern template class TImgProcFrontend_V210_V410<true, false>;
extern template class TImgProcFrontend_V210_V410<true, true>;

} // namespace zl
