#pragma once
#include <cstdint>
#include <type_traits>
#include "coding/PlaneRef.h"

namespace zl {

// Sample type of a residual plane: bytes at 8 bits, 16-bit words above.
template <int Bits>
using HistogramSample = std::conditional_t<Bits == 8, uint8_t, uint16_t>;

// Sampled histogram of one block of residuals: counts every fourth column
// (0, 4, 8, ... below width) of every row. samples points at column 0 of the
// block's first row; stride is in samples (bytes at 8 bits, 16-bit words
// otherwise) and may be negative. counts has 2^Bits entries and is
// overwritten in full (all zero when width or rows is 0). Values are taken
// modulo 2^Bits. Scratch: four 2^Bits-entry 32-bit tables on the stack
// (256 KiB at 14 bits).
template <int Bits>
void CalcFreqSampled(const HistogramSample<Bits>* samples, uint64_t width, uint64_t rows, int64_t stride,
                     uint64_t* counts);

extern template void CalcFreqSampled<8>(const uint8_t*, uint64_t, uint64_t, int64_t, uint64_t*);
extern template void CalcFreqSampled<10>(const uint16_t*, uint64_t, uint64_t, int64_t, uint64_t*);
extern template void CalcFreqSampled<12>(const uint16_t*, uint64_t, uint64_t, int64_t, uint64_t*);
extern template void CalcFreqSampled<14>(const uint16_t*, uint64_t, uint64_t, int64_t, uint64_t*);

// The same with the bit depth chosen at run time, on a plane whose stride is
// in bytes (halved toward zero above 8 bits); counts has 2^bits entries.
// Returns false, writing nothing, for a depth other than 8, 10, 12 or 14.
bool CalcFreqSampledPlane(PlaneRef plane, int32_t bits, uint64_t width, uint64_t rows, uint64_t* counts);

} // namespace zl
