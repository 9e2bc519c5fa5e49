#pragma once
#include <cstdint>
#include "coding/PlaneRef.h"

namespace zl {

// Residuals of one block of a plane at 8, 10, 12 or 14 bits.
//
// Row 0 is predicted from the left only (its column 0 is kept, masked to the
// bit depth), column 0 of later rows from the sample above; the other samples
// use predictor 1 left, 2 gradient, or the median of left, above and gradient
// for any other code. At 8 bits everything wraps modulo 256 and the median
// compares unsigned bytes with the gradient term wrapped. At 10 to 14 bits
// samples are 16-bit words masked to the bit depth as they are read, the
// median compares signed 16-bit values with the gradient term unreduced, and
// residuals are ANDed with 2^bits - 1.
//
// Strides are in bytes and may be negative; at 10 to 14 bits they are halved
// toward zero to a sample count. width >= 1, rows >= 1.

// Source to destination. Every destination row must start at the same address
// modulo 16 as its source row (rows are written with aligned stores).
template <int Bits>
void PredictPlane(PlaneRef source, PlaneRef destination, int32_t width, int32_t rows, int32_t predictor);

// Residuals over the samples; any pointer and stride.
template <int Bits>
void PredictPlaneInPlace(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor);

extern template void PredictPlane<8>(PlaneRef, PlaneRef, int32_t, int32_t, int32_t);
extern template void PredictPlane<10>(PlaneRef, PlaneRef, int32_t, int32_t, int32_t);
extern template void PredictPlane<12>(PlaneRef, PlaneRef, int32_t, int32_t, int32_t);
extern template void PredictPlane<14>(PlaneRef, PlaneRef, int32_t, int32_t, int32_t);
extern template void PredictPlaneInPlace<8>(PlaneRef, int32_t, int32_t, int32_t);
extern template void PredictPlaneInPlace<10>(PlaneRef, int32_t, int32_t, int32_t);
extern template void PredictPlaneInPlace<12>(PlaneRef, int32_t, int32_t, int32_t);
extern template void PredictPlaneInPlace<14>(PlaneRef, int32_t, int32_t, int32_t);

} // namespace zl
