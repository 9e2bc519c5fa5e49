#pragma once
#include <cstdint>
#include <type_traits>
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
// Internal planes of a packed 32-bit frame: four planes of one pitch P with
// 4 P = host pitch (mod 64) (= -host pitch when flipped), each starting q
// bytes before a 1024-byte boundary plus 256 per plane, q being the first
// pixel of the reference host row on a 16-byte boundary. All four entries
// are written whatever the plane count. A host pitch that is not a multiple
// of 4 is logged and nothing is written.
void LayoutPlanes32(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                    PlaneRef internalPlanes[4], bool flip);
} // namespace packed8

// One packed plane of 3- or 4-byte pixels (as the layout L says) coded to N
// planes: 1 or 3 of 3-byte pixels; 1, 3 or 4 of 4-byte pixels, where with
// four planes the fourth byte is alpha, otherwise it is not coded and
// decodes as 255.
template <int N, class L>
class TImgProcFrontend_Packed8 final : public TImgProcFrontendPlanes<unsigned char, 8, L::kBytesPerPixel, N> {
    static constexpr int kBytes = L::kBytesPerPixel;
    static_assert((kBytes == 3 && (N == 1 || N == 3)) || (kBytes == 4 && (N == 1 || N == 3 || N == 4)),
                  "1 or 3 planes of 3-byte pixels, 1, 3 or 4 of 4-byte pixels");

public:
    TImgProcFrontend_Packed8()
        : TImgProcFrontendPlanes<unsigned char, 8, kBytes, N>(
              SamePlanes(1, {.bytesPerGroup = kBytes, .strideAlign = 4, .pointerAlign = 4}, HOST_FLIP)) {}
    void LayoutInternalPlanes(const PlaneRef hostPlanes[4], int32_t width, int32_t height, uint8_t* workBase,
                              PlaneRef internalPlanes[4], bool flip, bool) const override {
        if constexpr (kBytes == 3)
            packed8::LayoutPlanes24(hostPlanes, width, height, workBase, internalPlanes, flip);
        else
            packed8::LayoutPlanes32(hostPlanes, width, height, workBase, internalPlanes, flip);
    }
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

// The frontends of 3-byte and of 4-byte pixels.
template <int N, class L>
using TImgProcFrontend24 = std::enable_if_t<L::kBytesPerPixel == 3, TImgProcFrontend_Packed8<N, L>>;
template <int N, class L>
using TImgProcFrontend32 = std::enable_if_t<L::kBytesPerPixel == 4, TImgProcFrontend_Packed8<N, L>>;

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

// Every instance, as (N, byte positions of R G B or Y U V and the fourth
// byte, algorithm) and the routes it serves (host format -> compressed
// formats, and back):
//   RGBX (17) <0,1,2,3>, XRGB (16) <1,2,3,0>, BGRX (1) <2,1,0,3>:
//       1, RGBToYUV<M> -> COMP_YUV400;  3, RGB -> COMP_RGB;  3, RGBToYUV<M> -> COMP_YUV444 / 422 / 420
//   XBGR (18) <3,2,1,0>: the same three families
//   V408X (45) <1,0,2,3>, VUYX (49) <2,1,0,3>: 1, YUV -> COMP_YUV400;  3, YUV -> COMP_YUV444 / 422 / 420
//   RGBA (20) <0,1,2,3>, ARGB (19) <1,2,3,0>, BGRA (2) <2,1,0,3>, ABGR (21) <3,2,1,0>:
//       4, RGB -> COMP_RGBA;  4, RGBToYUV<M> -> COMP_YUV444A
//   V408A (46) <1,0,2,3>, AYUV (8) <1,2,3,0>, VUYA (50) <2,1,0,3>: 4, YUV -> COMP_YUV444A
// M is one of Rec601_Full, Rec709_Full, Rec601_Limited, Rec709_Limited.
#define ZL_FRONTEND32_MATRIX(X, N, I0, I1, I2, I3)                                                              \
    X(N, I0, I1, I2, I3, DecorrAlgoRGBToYUV<Rec601_Full>)                                                      \
    X(N, I0, I1, I2, I3, DecorrAlgoRGBToYUV<Rec709_Full>)                                                      \
    X(N, I0, I1, I2, I3, DecorrAlgoRGBToYUV<Rec601_Limited>)                                                   \
    X(N, I0, I1, I2, I3, DecorrAlgoRGBToYUV<Rec709_Limited>)
// Without alpha: the X layouts to one or three planes.
#define ZL_FRONTEND32_INSTANCES_X(X)                                                                            \
    ZL_FRONTEND32_MATRIX(X, 1, 0, 1, 2, 3)                                                                      \
    X(1, 1, 0, 2, 3, DecorrAlgoYUV)                                                                             \
    ZL_FRONTEND32_MATRIX(X, 1, 1, 2, 3, 0)                                                                      \
    X(1, 2, 1, 0, 3, DecorrAlgoYUV)                                                                             \
    ZL_FRONTEND32_MATRIX(X, 1, 2, 1, 0, 3)                                                                      \
    ZL_FRONTEND32_MATRIX(X, 1, 3, 2, 1, 0)                                                                      \
    X(3, 0, 1, 2, 3, DecorrAlgoRGB)                                                                             \
    ZL_FRONTEND32_MATRIX(X, 3, 0, 1, 2, 3)                                                                      \
    X(3, 1, 0, 2, 3, DecorrAlgoYUV)                                                                             \
    X(3, 1, 2, 3, 0, DecorrAlgoRGB)                                                                             \
    ZL_FRONTEND32_MATRIX(X, 3, 1, 2, 3, 0)                                                                      \
    X(3, 2, 1, 0, 3, DecorrAlgoRGB)                                                                             \
    X(3, 2, 1, 0, 3, DecorrAlgoYUV)                                                                             \
    ZL_FRONTEND32_MATRIX(X, 3, 2, 1, 0, 3)
// The reversed order to three planes, and every layout with alpha.
#define ZL_FRONTEND32_INSTANCES_A(X)                                                                            \
    X(3, 3, 2, 1, 0, DecorrAlgoRGB)                                                                             \
    ZL_FRONTEND32_MATRIX(X, 3, 3, 2, 1, 0)                                                                      \
    X(4, 0, 1, 2, 3, DecorrAlgoRGB)                                                                             \
    ZL_FRONTEND32_MATRIX(X, 4, 0, 1, 2, 3)                                                                      \
    X(4, 1, 0, 2, 3, DecorrAlgoYUV)                                                                             \
    X(4, 1, 2, 3, 0, DecorrAlgoRGB)                                                                             \
    X(4, 1, 2, 3, 0, DecorrAlgoYUV)                                                                             \
    ZL_FRONTEND32_MATRIX(X, 4, 1, 2, 3, 0)                                                                      \
    X(4, 2, 1, 0, 3, DecorrAlgoRGB)                                                                             \
    X(4, 2, 1, 0, 3, DecorrAlgoYUV)                                                                             \
    ZL_FRONTEND32_MATRIX(X, 4, 2, 1, 0, 3)                                                                      \
    X(4, 3, 2, 1, 0, DecorrAlgoRGB)                                                                             \
    ZL_FRONTEND32_MATRIX(X, 4, 3, 2, 1, 0)
#define ZL_FRONTEND32_INSTANCES(X) ZL_FRONTEND32_INSTANCES_X(X) ZL_FRONTEND32_INSTANCES_A(X)

#define ZL_FRONTEND24_EXTERN(N, I0, I1, I2, ALGO)                                                              \
    extern template class TImgProcFrontend_Packed8<N, Decorr3<I0, I1, I2, ALGO>>;
#define ZL_FRONTEND32_EXTERN(N, I0, I1, I2, I3, ALGO)                                                           \
    extern template class TImgProcFrontend_Packed8<N, Decorr4<I0, I1, I2, I3, ALGO>>;
ZL_FRONTEND24_INSTANCES(ZL_FRONTEND24_EXTERN)
ZL_FRONTEND32_INSTANCES(ZL_FRONTEND32_EXTERN)
#undef ZL_FRONTEND24_EXTERN
#undef ZL_FRONTEND32_EXTERN

} // namespace zl
