#pragma once
#include <cstdint>
#include "imgproc/DecorrTags.h"
#include "imgproc/PackedSimd8.h"

namespace zl {

namespace packed8 {

// Coefficient of byte position Pos for the output that weights R, G, B by
// (cR, cG, cB); bytes that hold no colour get 0.
template <class L>
constexpr int32_t AtPos(unsigned pos, int32_t cR, int32_t cG, int32_t cB) {
    return pos == L::i0 ? cR : pos == L::i1 ? cG : pos == L::i2 ? cB : 0;
}

// One group of 16 pixels into 16 samples of each coded plane.
template <int N, class L>
inline void SplitGroup(const Quad& px, uint8_t* p0, uint8_t* p1, uint8_t* p2, uint8_t* p3) {
    using Algo = typename L::Algorithm;
    const Lanes l = SplitLanes(px);
    if constexpr (IsRgbToYuv<Algo>::value) {
        using M = typename Algo::Matrix;
        Store16(p0, WeightedSum<AtPos<L>(0, M::kYR, M::kYG, M::kYB), AtPos<L>(1, M::kYR, M::kYG, M::kYB),
                                AtPos<L>(2, M::kYR, M::kYG, M::kYB), AtPos<L>(3, M::kYR, M::kYG, M::kYB),
                                M::kYOffset>(l));
        if constexpr (N >= 3) {
            Store16(p1, WeightedSum<AtPos<L>(0, M::kCbR, M::kCbG, M::kCbB), AtPos<L>(1, M::kCbR, M::kCbG, M::kCbB),
                                    AtPos<L>(2, M::kCbR, M::kCbG, M::kCbB), AtPos<L>(3, M::kCbR, M::kCbG, M::kCbB),
                                    128>(l));
            Store16(p2, WeightedSum<AtPos<L>(0, M::kCrR, M::kCrG, M::kCrB), AtPos<L>(1, M::kCrR, M::kCrG, M::kCrB),
                                    AtPos<L>(2, M::kCrR, M::kCrG, M::kCrB), AtPos<L>(3, M::kCrR, M::kCrG, M::kCrB),
                                    128>(l));
        }
    } else if constexpr (std::is_same_v<Algo, DecorrAlgoRGB>) {
        const Vec g = GatherByte<L::i1>(l);
        Store16(p0, _mm_sub_epi8(GatherByte<L::i2>(l), g));
        Store16(p1, g);
        Store16(p2, _mm_sub_epi8(GatherByte<L::i0>(l), g));
    } else {
        Store16(p0, GatherByte<L::i0>(l));
        if constexpr (N >= 3) {
            Store16(p1, GatherByte<L::i1>(l));
            Store16(p2, GatherByte<L::i2>(l));
        }
    }
    if constexpr (N == 4)
        Store16(p3, GatherByte<L::i3>(l));
}

template <int N>
inline void AdvancePlanes(uint8_t*& p0, uint8_t*& p1, uint8_t*& p2, uint8_t*& p3) {
    p0 += 16;
    if constexpr (N >= 3) {
        p1 += 16;
        p2 += 16;
    }
    if constexpr (N == 4)
        p3 += 16;
}

} // namespace packed8

// Split row kernels: byteCount host bytes (a whole number of 16-pixel groups;
// below one group nothing is touched) into one sample per pixel of planes
// 0 .. N-1. The host pointer and the used plane pointers are 16-byte aligned
// whenever there is a group to do; unused plane pointers are never touched.
template <int N, class L>
struct DecorrSplitKernel24 {
    static_assert(L::kBytesPerPixel == 3 && N != 4);
    static void Run(const uint8_t* src, int32_t byteCount, uint8_t* plane0, uint8_t* plane1, uint8_t* plane2) {
        uint8_t* plane3 = nullptr;
        for (int32_t n = byteCount / 48; n > 0; --n) {
            packed8::SplitGroup<N, L>(packed8::LoadPixels24(src), plane0, plane1, plane2, plane3);
            src += 48;
            packed8::AdvancePlanes<N>(plane0, plane1, plane2, plane3);
        }
    }
};

template <int N, class L>
struct DecorrSplitKernel32 {
    static_assert(L::kBytesPerPixel == 4);
    static void Run(const uint8_t* src, int32_t byteCount, uint8_t* plane0, uint8_t* plane1, uint8_t* plane2,
                    uint8_t* plane3) {
        for (int32_t n = byteCount / 64; n > 0; --n) {
            packed8::SplitGroup<N, L>(packed8::LoadPixels32(src), plane0, plane1, plane2, plane3);
            src += 64;
            packed8::AdvancePlanes<N>(plane0, plane1, plane2, plane3);
        }
    }
};

} // namespace zl
