#pragma once
#include <cstdint>
#include "imgproc/DecorrTags.h"
#include "imgproc/ImgProcFrontend.h"

namespace zl {

namespace packed8 {
// Internal planes of a packed 24-bit frame: three planes of one pitch whose
// 16-byte phase follows the host rows (the negated host pitch when flipped),
// each starting q bytes before a 1024-byte boundary plus 256 per plane, q
// being the first pixel of the reference host row on a 16-byte boundary.
// Entry 3 is cleared. A host pitch that is not a multiple of 4 is logged and
// nothing is written.
void LayoutPlanes24(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                    PlaneRef internalPlanes[4], bool flip);
} // namespace packed8

// One packed plane of 3-byte pixels coded to N = 1 or 3 planes.
template <int N, class L>
class TImgProcFrontend24 final : public TImgProcFrontendPlanes<unsigned char, 8, 3, N> {
    static_assert(N == 1 || N == 3, "1 or 3 planes");
    static_assert(L::kBytesPerPixel == 3, "3-byte layout");

public:
    TImgProcFrontend24()
        : TImgProcFrontendPlanes<unsigned char, 8, 3, N>(
              SamePlanes(1, {.bytesPerGroup = 3, .strideAlign = 4, .pointerAlign = 4}, HOST_FLIP)) {}
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                              PlaneRef internalPlanes[4], bool flip, bool) const override {
        packed8::LayoutPlanes24(hostPlanes, width, height, workBase, internalPlanes, flip);
    }
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

// Every instance, as (N, byte positions of R G B or Y U V, algorithm) and the
// routes it serves (host format -> compressed formats, and back):
//   RGB  (22): 1, <0,1,2, RGBToYUV<M>> -> COMP_YUV400;  3, <0,1,2, RGB> -> COMP_RGB;
//              3, <0,1,2, RGBToYUV<M>> -> COMP_YUV444 / 422 / 420
//   BGR   (3): the same with positions 2,1,0
//   V308 (44): 1, <1,2,0, YUV> -> COMP_YUV400;  3, <1,2,0, YUV> -> COMP_YUV444 / 422 / 420
// M is one of Rec601_Full, Rec709_Full, Rec601_Limited, Rec709_Limited.
#define ZL_FRONTEND24_MATRIX(X, N, I0, I1, I2)                                                                  \
    X(N, I0, I1, I2, DecorrAlgoRGBToYUV<Rec601_Full>)                                                          \
    X(N, I0, I1, I2, DecorrAlgoRGBToYUV<Rec709_Full>)                                                          \
    X(N, I0, I1, I2, DecorrAlgoRGBToYUV<Rec601_Limited>)                                                       \
    X(N, I0, I1, I2, DecorrAlgoRGBToYUV<Rec709_Limited>)
#define ZL_FRONTEND24_INSTANCES(X)                                                                              \
    ZL_FRONTEND24_MATRIX(X, 1, 0, 1, 2)                                                                         \
    X(1, 1, 2, 0, DecorrAlgoYUV)                                                                                \
    ZL_FRONTEND24_MATRIX(X, 1, 2, 1, 0)                                                                         \
    X(3, 0, 1, 2, DecorrAlgoRGB)                                                                                \
    ZL_FRONTEND24_MATRIX(X, 3, 0, 1, 2)                                                                         \
    X(3, 1, 2, 0, DecorrAlgoYUV)                                                                                \
    X(3, 2, 1, 0, DecorrAlgoRGB)                                                                                \
    ZL_FRONTEND24_MATRIX(X, 3, 2, 1, 0)

#define ZL_FRONTEND24_EXTERN(N, I0, I1, I2, ALGO) extern template class TImgProcFrontend24<N, Decorr3<I0, I1, I2, ALGO>>;
ZL_FRONTEND24_INSTANCES(ZL_FRONTEND24_EXTERN)
#undef ZL_FRONTEND24_EXTERN

} // namespace zl
