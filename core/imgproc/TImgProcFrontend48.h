#pragma once
#include <cstdint>
#include <tuple>

#include "api/zephlane.h"
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Packed 48-bit RGB hosts (three 16-bit samples per pixel) coded as three
// Bits-bit planes B-G, G, R-G. Layout 10 is B48R (R, G, B big-endian),
// 11 RGB48 (R, G, B little-endian), 12 BGR48 (B, G, R little-endian).
// The low 16 - Bits bits of each host sample are not kept.
template <int Bits, int Layout>
class TImgProcFrontend48 final : public TImgProcFrontendPlanes<short, Bits, 3, 3> {
    static_assert(Bits == 10 || Bits == 12 || Bits == 14);
    static_assert(Layout >= 10 && Layout <= 12);

public:
    static constexpr int kBits = Bits;
    static constexpr int kLayout = Layout;
    static constexpr int kPlanes = 3;
    static constexpr int kBytesPerPixel = 6;
    static constexpr int32_t kHostFormat = Layout == 10   ? ZEPHLANE_FORMAT_B48R
                                           : Layout == 11 ? ZEPHLANE_FORMAT_RGB48
                                                          : ZEPHLANE_FORMAT_BGR48;
    static constexpr int32_t kCompressedFormat = Bits == 10   ? ZEPHLANE_FORMAT_COMP_10_RGB
                                                 : Bits == 12 ? ZEPHLANE_FORMAT_COMP_12_RGB
                                                              : ZEPHLANE_FORMAT_COMP_14_RGB;

    TImgProcFrontend48()
        : TImgProcFrontendPlanes<short, Bits, 3, 3>(
              SamePlanes(1, {.bytesPerGroup = 6, .strideAlign = 6, .pointerAlign = 2}, HOST_FLIP)) {}
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

#define ZL_FRONTEND48_INSTANCES(X)                                                                             \
    X(10, 10) X(10, 11) X(10, 12) X(12, 10) X(12, 11) X(12, 12) X(14, 10) X(14, 11) X(14, 12)
#define ZL_FRONTEND48_EXTERN(b, l) extern template class TImgProcFrontend48<b, l>;
ZL_FRONTEND48_INSTANCES(ZL_FRONTEND48_EXTERN)
#undef ZL_FRONTEND48_EXTERN

// One object of every instance. ForEach hands each to f; the object's
// kHostFormat and kCompressedFormat name the route it serves both ways.
struct Frontend48Set {
    std::tuple<TImgProcFrontend48<10, 10>, TImgProcFrontend48<10, 11>, TImgProcFrontend48<10, 12>,
               TImgProcFrontend48<12, 10>, TImgProcFrontend48<12, 11>, TImgProcFrontend48<12, 12>,
               TImgProcFrontend48<14, 10>, TImgProcFrontend48<14, 11>, TImgProcFrontend48<14, 12>>
        frontends;

    template <class F>
    void ForEach(F&& f) {
        std::apply([&](auto&... fe) { (f(fe), ...); }, frontends);
    }
};

} // namespace zl
