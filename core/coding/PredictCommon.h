#pragma once
// Helpers shared by the prediction, scoring and reconstruction kernels.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>

namespace zl::predict_detail {

// Split of columns 1 .. width - 1 of a row: a scalar head up to the first
// 16-byte boundary, a body of whole 16-byte vectors and a scalar tail.
struct RowSplit {
    int32_t head; // columns 1 .. head
    int32_t body; // columns head + 1 .. head + body, a multiple of the lanes
};

template <typename S>
inline RowSplit SplitRow(const S* row, int32_t width) {
    constexpr int32_t lanes = int32_t(16 / sizeof(S));
    const int32_t d = int32_t((16 - (reinterpret_cast<uintptr_t>(row + 1) & 15)) & 15);
    const int32_t head = std::min(d / int32_t(sizeof(S)), width - 1);
    const int32_t body = (width - 1 - head) / lanes * lanes;
    return {head, body};
}

template <typename S>
inline S* RowAt(S* base, ptrdiff_t stride, int32_t y) {
    return base + ptrdiff_t(y) * stride;
}

// Middle value of three.
inline int Median3(int a, int b, int c) {
    return std::max(std::min(std::max(a, b), c), std::min(a, b));
}

// 8-bit median predictor: gradient wrapped to a byte, unsigned compares.
inline int MedianPred8(int L, int T, int TL) {
    return Median3(L, T, (L + T - TL) & 0xFF);
}

// 10- to 14-bit median predictor on signed 16-bit values.
inline int MedianPred16(int L, int T, int TL) {
    return Median3(int16_t(L), int16_t(T), int16_t(L + T - TL));
}

inline __m128i Median8x16(__m128i l, __m128i t, __m128i g) {
    return _mm_max_epu8(_mm_min_epu8(_mm_max_epu8(l, t), g), _mm_min_epu8(l, t));
}

inline __m128i Median16x8(__m128i l, __m128i t, __m128i g) {
    return _mm_max_epi16(_mm_min_epi16(_mm_max_epi16(l, t), g), _mm_min_epi16(l, t));
}

} // namespace zl::predict_detail
