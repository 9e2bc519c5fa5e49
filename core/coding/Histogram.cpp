/*
 * Counts residual values in every fourth column of a block into several partial tables, which are
 * summed at the end; the plane entry point picks the instantiation for the run-time bit depth and
 * turns the byte stride into a sample stride.
 */
#include "coding/Histogram.h"

#include <cstring>

namespace zl {

template <int Bits>
void CalcFreqSampled(const HistogramSample<Bits>* samples, uint64_t width, uint64_t rows, int64_t stride,
                     uint64_t* counts) {
    constexpr uint32_t size = 1u << Bits;
    constexpr uint32_t mask = size - 1;
    // partial tables (eight at 8 bits, where they are small): runs of one
    // residual value do not wait on the previous increment of one counter
    constexpr int kTables = Bits == 8 ? 8 : 4;
    constexpr uint64_t kSpan = 4 * kTables;
    uint32_t t[kTables][size];
    std::memset(t, 0, sizeof(t));
    const uint64_t wSpan = width / kSpan * kSpan;
    // At 8 bits a width of 61 gives wSpan 32 and w16 48: columns 0 to 28 go to eight tables, 32 to
    // 44 to the first four, and 48 to 60 to table 0. At higher depths kSpan is 16, so the middle
    // loop has nothing to do.
    const uint64_t w16 = width & ~uint64_t(15);
    for (uint64_t r = 0; r < rows; ++r) {
        // The row index is made signed before the multiplication, so that a negative stride steps
        // backwards through memory.
        const HistogramSample<Bits>* p = samples + int64_t(r) * stride;
        uint64_t g = 0;
        for (; g < wSpan; g += kSpan)
            for (int k = 0; k < kTables; ++k)
                ++t[k][p[g + 4 * k] & mask];
        for (; g < w16; g += 16)
            for (int k = 0; k < 4; ++k)
                ++t[k][p[g + 4 * k] & mask];
        for (uint64_t c = w16; c < width; c += 4)
            ++t[0][p[c] & mask];
    }
    for (uint32_t v = 0; v < size; ++v) {
        uint32_t sum = 0;
        for (int k = 0; k < kTables; ++k)
            sum += t[k][v];
        counts[v] = sum;
    }
}

template void CalcFreqSampled<8>(const uint8_t*, uint64_t, uint64_t, int64_t, uint64_t*);
template void CalcFreqSampled<10>(const uint16_t*, uint64_t, uint64_t, int64_t, uint64_t*);
template void CalcFreqSampled<12>(const uint16_t*, uint64_t, uint64_t, int64_t, uint64_t*);
template void CalcFreqSampled<14>(const uint16_t*, uint64_t, uint64_t, int64_t, uint64_t*);

bool CalcFreqSampledPlane(PlaneRef plane, int32_t bits, uint64_t width, uint64_t rows, uint64_t* counts) {
    const uint16_t* words = reinterpret_cast<const uint16_t*>(plane.data);
    switch (bits) {
    case 8: CalcFreqSampled<8>(plane.data, width, rows, plane.stride, counts); return true;
    case 10: CalcFreqSampled<10>(words, width, rows, plane.stride / 2, counts); return true;
    case 12: CalcFreqSampled<12>(words, width, rows, plane.stride / 2, counts); return true;
    case 14: CalcFreqSampled<14>(words, width, rows, plane.stride / 2, counts); return true;
    default: return false;
    }
}

} // namespace zl
