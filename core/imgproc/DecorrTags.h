#pragma once
#include <type_traits>
#include "imgproc/ColorMatrix.h"

namespace zl {

// Colour algorithms of the packed 8-bit frontends.
struct DecorrAlgoRGB {}; // planes B - G, G, R - G (mod 256)
struct DecorrAlgoYUV {}; // planes Y, U, V copied
template <class M>
struct DecorrAlgoRGBToYUV { // planes Y, Cb, Cr by matrix M
    using Matrix = M;
};

template <class Algo>
struct IsRgbToYuv : std::false_type {};
template <class M>
struct IsRgbToYuv<DecorrAlgoRGBToYUV<M>> : std::true_type {};

// Layout of a 3-byte host pixel: byte positions of R, G, B (or Y, U, V).
// i3 names the padding byte a 4-byte vector lane gets for such a pixel.
template <unsigned I0, unsigned I1, unsigned I2, class Algo>
struct Decorr3 {
    static_assert(I0 < 3 && I1 < 3 && I2 < 3 && I0 != I1 && I0 != I2 && I1 != I2, "bad byte positions");
    static constexpr int kBytesPerPixel = 3;
    static constexpr unsigned i0 = I0, i1 = I1, i2 = I2, i3 = 3;
    using Algorithm = Algo;
};

// Layout of a 4-byte host pixel: byte positions of R, G, B (or Y, U, V) and
// of the fourth byte (X, or alpha when coded).
template <unsigned I0, unsigned I1, unsigned I2, unsigned I3, class Algo>
struct Decorr4 {
    static_assert(I0 < 4 && I1 < 4 && I2 < 4 && I3 < 4 && (1u << I0 | 1u << I1 | 1u << I2 | 1u << I3) == 15u,
                  "bad byte positions");
    static constexpr int kBytesPerPixel = 4;
    static constexpr unsigned i0 = I0, i1 = I1, i2 = I2, i3 = I3;
    using Algorithm = Algo;
};

// Host byte orders by format name.
template <class Algo> using LayoutRGB = Decorr3<0, 1, 2, Algo>;
template <class Algo> using LayoutBGR = Decorr3<2, 1, 0, Algo>;
using LayoutV308 = Decorr3<1, 2, 0, DecorrAlgoYUV>;                 // V, Y, U
template <class Algo> using LayoutRGBX = Decorr4<0, 1, 2, 3, Algo>; // also RGBA
template <class Algo> using LayoutXRGB = Decorr4<1, 2, 3, 0, Algo>; // also ARGB
template <class Algo> using LayoutBGRX = Decorr4<2, 1, 0, 3, Algo>; // also BGRA
template <class Algo> using LayoutXBGR = Decorr4<3, 2, 1, 0, Algo>; // also ABGR
using LayoutV408 = Decorr4<1, 0, 2, 3, DecorrAlgoYUV>;              // U, Y, V, X/A
using LayoutAYUV = Decorr4<1, 2, 3, 0, DecorrAlgoYUV>;              // A, Y, U, V
using LayoutVUYX = Decorr4<2, 1, 0, 3, DecorrAlgoYUV>;              // V, U, Y, X/A

} // namespace zl
