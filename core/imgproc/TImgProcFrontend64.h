/*
 * Declares the converter for pixels of four 16-bit samples and fixes its variants at compile time.
 * Each variant carries its host and coded format codes as constants, which a ForEach visitor can
 * compare to find the object for a route. The instance macro drives the extern declarations here
 * and the definitions in the source file, while the tuple repeats the list by hand, so the two
 * have to be kept in step.
 */
#pragma once
#include <cstdint>
#include <tuple>

#include "api/zephlane.h"
#include "imgproc/ImgProcFrontend.h"

namespace zl {

// Packed 64-bit RGB(A) hosts (four 16-bit samples per pixel) coded as Bits-bit
// planes B-G, G, R-G and, with Planes == 4, alpha. Layout 1 is B64A/B64X
// (A, R, G, B big-endian), 2 RGBA64/RGBX64 and 3 BGRA64/BGRX64 (little-endian).
// Bit 0 of use16UMax32768 selects host samples limited to 0..32768.
template <int Planes, int Bits, int Layout>
class TImgProcFrontend64 final : public TImgProcFrontendPlanes<short, Bits, 4, Planes> {
    // The format choices below end in a plain else, so these checks keep an unsupported depth or
    // layout from passing as 14 bits or as the BGR order.
    static_assert(Planes == 3 || Planes == 4);
    static_assert(Bits == 10 || Bits == 12 || Bits == 14);
    static_assert(Layout >= 1 && Layout <= 3);

public:
    static constexpr int kBits = Bits;
    static constexpr int kLayout = Layout;
    static constexpr int kPlanes = Planes;
    static constexpr int kBytesPerPixel = 8;
    // Three planes still mean four samples per host pixel: Layout 2 gives RGBX64 with Planes 3 and
    // RGBA64 with Planes 4.
    static constexpr int32_t kHostFormat =
        Planes == 4 ? (Layout == 1   ? ZEPHLANE_FORMAT_B64A
                       : Layout == 2 ? ZEPHLANE_FORMAT_RGBA64
                                     : ZEPHLANE_FORMAT_BGRA64)
                    : (Layout == 1   ? ZEPHLANE_FORMAT_B64X
                       : Layout == 2 ? ZEPHLANE_FORMAT_RGBX64
                                     : ZEPHLANE_FORMAT_BGRX64);
    // Layout plays no part here, so three host orders share one coded format and the host format
    // is needed as well to pick an object.
    static constexpr int32_t kCompressedFormat =
        Planes == 4 ? (Bits == 10   ? ZEPHLANE_FORMAT_COMP_10_RGBA
                       : Bits == 12 ? ZEPHLANE_FORMAT_COMP_12_RGBA
                                    : ZEPHLANE_FORMAT_COMP_14_RGBA)
                    : (Bits == 10   ? ZEPHLANE_FORMAT_COMP_10_RGB
                       : Bits == 12 ? ZEPHLANE_FORMAT_COMP_12_RGB
                                    : ZEPHLANE_FORMAT_COMP_14_RGB);

    // HOST_16U_MAX_32768 is passed along with HOST_FLIP because both conversions act on
    // use16UMax32768.
    TImgProcFrontend64()
        : TImgProcFrontendPlanes<short, Bits, 4, Planes>(SamePlanes(
              1, {.bytesPerGroup = 8, .strideAlign = 8, .pointerAlign = 4}, HOST_FLIP | HOST_16U_MAX_32768)) {}
    void ToInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                    const PlaneRef internalPlanes[4]) const override;
    void FromInternal(const PlaneRef hostPlanes[4], int32_t width, int32_t rows,
                      const PlaneRef internalPlanes[4]) const override;
};

// Two plane counts, three depths and three layouts make 18 entries.
#define ZL_FRONTEND64_INSTANCES(X)                                                                             \
    X(3, 10, 1) X(3, 10, 2) X(3, 10, 3) X(3, 12, 1) X(3, 12, 2) X(3, 12, 3) X(3, 14, 1) X(3, 14, 2) X(3, 14, 3)  \
    X(4, 10, 1) X(4, 10, 2) X(4, 10, 3) X(4, 12, 1) X(4, 12, 2) X(4, 12, 3) X(4, 14, 1) X(4, 14, 2) X(4, 14, 3)
#define ZL_FRONTEND64_EXTERN(p, b, l) extern template class TImgProcFrontend64<p, b, l>;
ZL_FRONTEND64_INSTANCES(ZL_FRONTEND64_EXTERN)
#undef ZL_FRONTEND64_EXTERN

// One object of every instance. ForEach hands each to f; the object's
// kHostFormat and kCompressedFormat name the route it serves both ways.
struct Frontend64Set {
    // The objects live inside the set, so a pointer that f keeps is valid no longer than the set
    // itself.
    std::tuple<TImgProcFrontend64<3, 10, 1>, TImgProcFrontend64<3, 10, 2>, TImgProcFrontend64<3, 10, 3>,
               TImgProcFrontend64<3, 12, 1>, TImgProcFrontend64<3, 12, 2>, TImgProcFrontend64<3, 12, 3>,
               TImgProcFrontend64<3, 14, 1>, TImgProcFrontend64<3, 14, 2>, TImgProcFrontend64<3, 14, 3>,
               TImgProcFrontend64<4, 10, 1>, TImgProcFrontend64<4, 10, 2>, TImgProcFrontend64<4, 10, 3>,
               TImgProcFrontend64<4, 12, 1>, TImgProcFrontend64<4, 12, 2>, TImgProcFrontend64<4, 12, 3>,
               TImgProcFrontend64<4, 14, 1>, TImgProcFrontend64<4, 14, 2>, TImgProcFrontend64<4, 14, 3>>
        frontends;

    // Calls f in tuple order with non-const lvalues. f is used repeatedly, so it is not forwarded
    // as an rvalue. Its result is dropped, so a search cannot stop early and has to record its
    // match.
    template <class F>
    void ForEach(F&& f) {
        std::apply([&](auto&... fe) { (f(fe), ...); }, frontends);
    }
};

} // namespace zl
