#pragma once
#include <cstdint>
#include "imgproc/DecorrSplitKernel.h"
#include "imgproc/DecorrTags.h"
#include "imgproc/PackedSimd8.h"

namespace zl {

namespace packed8 {

// 16 samples of each coded plane into the 16 pixels of one group.
template <int N, class L>
inline Quad JoinGroup(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3) {
    using Algo = typename L::Algorithm;
    Vec c[4];
    if constexpr (std::is_same_v<Algo, DecorrAlgoRGB>) {
        const Vec g = Load16(p1);
        c[L::i0] = _mm_add_epi8(Load16(p2), g);
        c[L::i1] = g;
        c[L::i2] = _mm_add_epi8(Load16(p0), g);
    } else if constexpr (std::is_same_v<Algo, DecorrAlgoYUV>) {
        c[L::i0] = Load16(p0);
        if constexpr (N >= 3) {
            c[L::i1] = Load16(p1);
            c[L::i2] = Load16(p2);
        } else {
            c[L::i1] = c[L::i2] = _mm_set1_epi8(char(128));
        }
    } else {
        using M = typename Algo::Matrix;
        if constexpr (N >= 3) {
            YuvToRgb<M>(Load16(p0), Load16(p1), Load16(p2), c[L::i0], c[L::i1], c[L::i2]);
        } else {
            c[L::i0] = c[L::i1] = c[L::i2] = GreyFromLuma<M>(Load16(p0));
        }
    }
    if constexpr (N == 4)
        c[L::i3] = Load16(p3);
    else
        c[L::i3] = _mm_set1_epi8(char(255)); // the padding lane of 3-byte pixels is dropped on store
    return Interleave(c[0], c[1], c[2], c[3]);
}

template <int N>
inline void AdvancePlanes(const uint8_t*& p0, const uint8_t*& p1, const uint8_t*& p2, const uint8_t*& p3) {
    p0 += 16;
    if constexpr (N >= 3) {
        p1 += 16;
        p2 += 16;
    }
    if constexpr (N == 4)
        p3 += 16;
}

} // namespace packed8

// Join row kernels: one sample per pixel of planes 0 .. N-1 into byteCount
// host bytes (a whole number of 16-pixel groups; below one group nothing is
// touched), written with non-temporal stores. Pointers as for the split
// kernels. The stores are weakly ordered: whoever hands the rows to another
// thread must fence them first.
template <int N, class L>
struct UndecorrJoinKernel24 {
    static_assert(L::kBytesPerPixel == 3 && N != 4);
    static void Run(uint8_t* dst, int32_t byteCount, const uint8_t* plane0, const uint8_t* plane1,
                    const uint8_t* plane2) {
        const uint8_t* plane3 = nullptr;
        for (int32_t n = byteCount / 48; n > 0; --n) {
            packed8::StreamPixels24(dst, packed8::JoinGroup<N, L>(plane0, plane1, plane2, plane3));
            dst += 48;
            packed8::AdvancePlanes<N>(plane0, plane1, plane2, plane3);
        }
    }
};

template <int N, class L>
struct UndecorrJoinKernel32 {
    static_assert(L::kBytesPerPixel == 4);
    static void Run(uint8_t* dst, int32_t byteCount, const uint8_t* plane0, const uint8_t* plane1,
                    const uint8_t* plane2, const uint8_t* plane3) {
        for (int32_t n = byteCount / 64; n > 0; --n) {
            packed8::StreamPixels32(dst, packed8::JoinGroup<N, L>(plane0, plane1, plane2, plane3));
            dst += 64;
            packed8::AdvancePlanes<N>(plane0, plane1, plane2, plane3);
        }
    }
};

} // namespace zl
