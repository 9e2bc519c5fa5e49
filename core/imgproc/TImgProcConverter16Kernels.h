#pragma once
#include <cstdint>

namespace zl::resample16 {

// Vertical chroma kernels on 16-bit words holding 10-bit samples. Pitches are
// in samples and may be negative. Each entry picks an aligned or unaligned
// vector variant from the 16-byte alignment of pointer and pitch; all
// variants give the same words.

// Halves the height with [1 2 1]/4 centred on the even rows: output rows y
// from first / 2 up to (first + count) / 2, input row -1 read as row 0.
// Input words are taken modulo 1024.
void ResampleV121(const uint16_t* src, uint16_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
                  int32_t height, int32_t firstRow, int32_t rowCount);

// Fills odd rows 2i + 1 (i from first to first + count - 1) in place from the
// even rows 2k, k held to 0..evenRows - 1, with (-1, 9, 9, -1)/16, clamped
// to 0..1023.
void UpsampleV4Tap(uint16_t* plane, int32_t pitch, int32_t width, int32_t evenRows, int32_t firstRow,
                   int32_t rowCount);

} // namespace zl::resample16
