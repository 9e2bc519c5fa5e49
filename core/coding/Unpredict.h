#pragma once
#include <cstdint>
#include "coding/PlaneRef.h"

namespace zl {

// In-place reconstruction of one block predicted by PredictPlane<Bits> with
// the same predictor: row 0 from the left (its column 0 kept as stored),
// column 0 of later rows from above, then left (1), gradient (2) or median
// (any other code). Strides in bytes, halved toward zero at 10 to 14 bits.
// Writes only the first width samples of the rows. width >= 1, rows >= 1.
template <int Bits>
void UnpredictPlane(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor);

extern template void UnpredictPlane<8>(PlaneRef, int32_t, int32_t, int32_t);
extern template void UnpredictPlane<10>(PlaneRef, int32_t, int32_t, int32_t);
extern template void UnpredictPlane<12>(PlaneRef, int32_t, int32_t, int32_t);
extern template void UnpredictPlane<14>(PlaneRef, int32_t, int32_t, int32_t);

// UnpredictPlane with the median predictor on two blocks of the same width
// and rows at once (the same result as one after the other, faster).
template <int Bits>
void UnpredictMedianPair(PlaneRef a, PlaneRef b, int32_t width, int32_t rows);

extern template void UnpredictMedianPair<8>(PlaneRef, PlaneRef, int32_t, int32_t);
extern template void UnpredictMedianPair<10>(PlaneRef, PlaneRef, int32_t, int32_t);
extern template void UnpredictMedianPair<12>(PlaneRef, PlaneRef, int32_t, int32_t);
extern template void UnpredictMedianPair<14>(PlaneRef, PlaneRef, int32_t, int32_t);

// Median rows run in bands of N rows skewed by one column per row, so one
// vector holds a sample of each band row and one of the row above the band.
// A band kernel takes start = band row 0 at column N and advances band row k
// over columns N - k .. N - k + count - 1. The row above must be final in
// columns N - 1 .. N + count - 1, band row k in columns 0 .. N - 1 - k.

// 8 bits, N = 2 .. 15; stride in bytes.
using MedianBandFn8 = void (*)(uint8_t* start, int32_t count, int32_t stride);
MedianBandFn8 UnpredictMedianBand(int n);

// 10 to 14 bits, N = 2 .. 7; stride in 16-bit samples.
using MedianBandFn16 = void (*)(uint16_t* start, int32_t count, int32_t stride);
MedianBandFn16 UnpredictMedianBand16(int n, int bits);

// Median reconstruction of count samples of one 8-bit row from first on
// (count a multiple of 16; L starts at first[-1], the row above is
// first - stride).
void UnpredictMedianRow8(uint8_t* first, int32_t count, int32_t stride);

} // namespace zl
