#pragma once
#include <cstdint>
#include "imgproc/ColorMatrix.h"
#include "imgproc/DecorrTags.h"

namespace zl {

// Per-pixel rules of a packed 8-bit frontend with N coded planes and layout L.
// Encode reads one host pixel and writes sample x of planes 0 .. N-1; Decode
// reads sample x of those planes and writes every byte of one host pixel
// (255 into an uncoded fourth byte, 128 into uncoded chroma).
template <int N, class L>
struct DecorrPixel {
    using Algo = typename L::Algorithm;
    static_assert(N == 1 || N == 3 || N == 4, "1, 3 or 4 planes");
    static_assert(N != 4 || L::kBytesPerPixel == 4, "alpha needs a 4-byte pixel");
    static_assert(N != 1 || !std::is_same_v<Algo, DecorrAlgoRGB>, "RGB decorrelation codes three planes");

    static void Encode(const uint8_t* px, uint8_t* const planes[4], int32_t x) {
        if constexpr (std::is_same_v<Algo, DecorrAlgoRGB>) {
            const uint8_t g = px[L::i1];
            planes[0][x] = uint8_t(px[L::i2] - g);
            planes[1][x] = g;
            planes[2][x] = uint8_t(px[L::i0] - g);
        } else if constexpr (std::is_same_v<Algo, DecorrAlgoYUV>) {
            planes[0][x] = px[L::i0];
            if constexpr (N >= 3) {
                planes[1][x] = px[L::i1];
                planes[2][x] = px[L::i2];
            }
        } else {
            using M = typename Algo::Matrix;
            const int32_t r = px[L::i0], g = px[L::i1], b = px[L::i2];
            planes[0][x] = colour::Luma<M>(r, g, b);
            if constexpr (N >= 3) {
                planes[1][x] = colour::Cb<M>(r, g, b);
                planes[2][x] = colour::Cr<M>(r, g, b);
            }
        }
        if constexpr (N == 4)
            planes[3][x] = px[L::i3];
    }

    static void Decode(uint8_t* px, const uint8_t* const planes[4], int32_t x) {
        if constexpr (std::is_same_v<Algo, DecorrAlgoRGB>) {
            const uint8_t g = planes[1][x];
            px[L::i0] = uint8_t(planes[2][x] + g);
            px[L::i1] = g;
            px[L::i2] = uint8_t(planes[0][x] + g);
        } else if constexpr (std::is_same_v<Algo, DecorrAlgoYUV>) {
            px[L::i0] = planes[0][x];
            px[L::i1] = N >= 3 ? planes[1][x] : uint8_t(128);
            px[L::i2] = N >= 3 ? planes[2][x] : uint8_t(128);
        } else {
            using M = typename Algo::Matrix;
            if constexpr (N >= 3) {
                colour::ToRgb<M>(planes[0][x], planes[1][x], planes[2][x], px[L::i0], px[L::i1], px[L::i2]);
            } else {
                const uint8_t v = colour::GreyFromLuma<M>(planes[0][x]);
                px[L::i0] = v;
                px[L::i1] = v;
                px[L::i2] = v;
            }
        }
        if constexpr (L::kBytesPerPixel == 4)
            px[L::i3] = N == 4 ? planes[3][x] : uint8_t(255);
    }
};

} // namespace zl
