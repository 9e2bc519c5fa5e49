/*
 * Rates the left, gradient and median predictors on an 8-bit block without storing any residuals.
 * CalcPredictScores8 walks the rows from row 1, hands the aligned body of each to
 * CalcPredictScoresRow8 and adds up the three sums it returns. The plane is only read, so its
 * samples must not have been turned into residuals yet.
 */
#include "coding/PredictScores.h"

#include "coding/PredictCommon.h"

namespace zl {

using namespace predict_detail;

PredictScores CalcPredictScoresRow8(const uint8_t* first, int32_t count, int32_t stride) {
    PredictScores s;
    if (count <= 0)
        return s;
    const uint8_t* up = first - ptrdiff_t(stride);
    const __m128i bias = _mm_set1_epi8(char(0x80));
    __m128i sumL = _mm_setzero_si128(), sumG = _mm_setzero_si128(), sumM = _mm_setzero_si128();
    // L and TL lanes are the vectors of the step moved up one lane, lane 0
    // carried over from the step before (or the bytes left of first).
    __m128i prevX = _mm_cvtsi32_si128(first[-1] << 24);
    __m128i prevT = _mm_cvtsi32_si128(up[-1] << 24);
    // The two shifts, 24 bits and then 12 bytes, put the left byte in lane 15, where the loop
    // expects the last byte of a previous vector.
    prevX = _mm_slli_si128(prevX, 12);
    prevT = _mm_slli_si128(prevT, 12);
    for (int32_t i = 0; i < count; i += 16) {
        const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(first + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + i));
        const __m128i l = _mm_or_si128(_mm_slli_si128(x, 1), _mm_srli_si128(prevX, 15));
        const __m128i tl = _mm_or_si128(_mm_slli_si128(t, 1), _mm_srli_si128(prevT, 15));
        prevX = x;
        prevT = t;
        const __m128i g = _mm_sub_epi8(_mm_add_epi8(l, t), tl);
        const __m128i m = Median8x16(l, t, g);
        // The absolute difference from 128 is largest for small residuals of either sign: 0 adds
        // 128, 2 and 254 both add 126, and 128 adds nothing. A perfectly predicted vector adds
        // 2048.
        sumL = _mm_add_epi64(sumL, _mm_sad_epu8(_mm_sub_epi8(x, l), bias));
        sumG = _mm_add_epi64(sumG, _mm_sad_epu8(_mm_sub_epi8(x, g), bias));
        sumM = _mm_add_epi64(sumM, _mm_sad_epu8(_mm_sub_epi8(x, m), bias));
    }
    auto total = [](__m128i v) {
        // _mm_sad_epu8 leaves one sum in each 64-bit half; their low 32 bits are added unsigned,
        // so overflow wraps.
        return int32_t(uint32_t(_mm_cvtsi128_si32(v)) + uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8))));
    };
    s.left = total(sumL);
    s.gradient = total(sumG);
    s.median = total(sumM);
    return s;
}

PredictScores CalcPredictScores8(PlaneRef plane, int32_t width, int32_t rows) {
    PredictScores s;
    for (int32_t y = 1; y < rows; ++y) {
        const uint8_t* row = RowAt<const uint8_t>(plane.data, plane.stride, y);
        const RowSplit sp = SplitRow(row, width);
        // A row too narrow for a whole vector adds nothing, so a small block may score zero for
        // all three predictors.
        if (sp.body <= 0)
            continue;
        const PredictScores r = CalcPredictScoresRow8(row + 1 + sp.head, sp.body, plane.stride);
        s.left = int32_t(uint32_t(s.left) + uint32_t(r.left));
        s.gradient = int32_t(uint32_t(s.gradient) + uint32_t(r.gradient));
        s.median = int32_t(uint32_t(s.median) + uint32_t(r.median));
    }
    return s;
}

} // namespace zl
