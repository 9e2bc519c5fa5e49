#pragma once
#include <cstdint>

namespace zl {

// Chroma resampling kernels for one plane and a range of rows.
//
// Two-plane kernels take (src, dst, srcPitch, dstPitch, width, height,
// firstRow, rowCount); rows and widths count input samples. Pitches are in
// bytes for the byte kernels and in 16-bit words for the word kernels; they
// may be negative. Every dispatcher picks an aligned or unaligned variant for
// the input and the output side (pointer and pitch multiples of 16 bytes);
// all variants give the same bytes. No kernel reads outside the rows and
// columns that its formula uses.
//
// ResampleH121:  rows f..f+c-1, out[k] = [1 2 1]/4 around in[2k] (in[-1] = in[0])
// ResampleHV121: out rows f/2..(f+c)/2-1 from in rows 2y-1, 2y, 2y+1 (row -1 =
//                row 0), filtered [1 2 1]/4 down, rounded, then across
// ResampleV121:  out rows f/2..(f+c)/2-1, [1 2 1]/4 down, full width
// DecimateH:     rows f..f+c-1, out[k] = in[2k]
// UpsampleH4Tap: rows f..f+c-1, out[2i] = in[i], out[2i+1] from
//                (-1, 9, 9, -1)/16, edge samples held, clamped
void DispatchResampleH121(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
                          int32_t height, int32_t firstRow, int32_t rowCount);
void DispatchResampleHV121(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
                           int32_t height, int32_t firstRow, int32_t rowCount);
void DispatchResampleV121(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
                          int32_t height, int32_t firstRow, int32_t rowCount);
void DispatchResampleV121_16(const uint16_t* src, uint16_t* dst, int32_t srcPitch, int32_t dstPitch,
                             int32_t width, int32_t height, int32_t firstRow, int32_t rowCount);
// ResampleV121 on the low 10 bits of each input word (the others ignored).
void DispatchResampleV121_10(const uint16_t* src, uint16_t* dst, int32_t srcPitch, int32_t dstPitch,
                             int32_t width, int32_t height, int32_t firstRow, int32_t rowCount);
void DecimateH(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
               int32_t height, int32_t firstRow, int32_t rowCount);
void DispatchUpsampleH4Tap(const uint8_t* src, uint8_t* dst, int32_t srcPitch, int32_t dstPitch, int32_t width,
                           int32_t height, int32_t firstRow, int32_t rowCount);

// In-place vertical doubling: the plane has 2n rows whose even rows hold the
// n input rows; writes plane rows 2i+1 for i = firstRow..firstRow+rowCount-1
// with the 4-tap filter, input rows held to 0..n-1, clamped to 0..255 (bytes)
// or 0..1023 (words, computed in 32 bits).
void DispatchUpsampleV4Tap(uint8_t* plane, int32_t pitch, int32_t width, int32_t n, int32_t firstRow,
                           int32_t rowCount);
void DispatchUpsampleV4Tap16(uint16_t* plane, int32_t pitch, int32_t width, int32_t n, int32_t firstRow,
                             int32_t rowCount);

} // namespace zl
