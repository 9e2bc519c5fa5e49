#pragma once
#include <cstdint>
#include <vector>

namespace zl {

// Run-length form of a coder's code lengths: a byte v for a single value,
// v | 0x80 then k for v followed by k more copies (runs of at most 256).
int32_t WriteCodeLengthsRle(const int32_t* lengths, int32_t count, uint8_t* destination);

// Reads count lengths from [p, end). Returns false when a byte it needs lies
// at or past end; lengths not reached stay 0. p ends after the last byte used;
// a run still open when the table is full is dropped.
bool ReadCodeLengthsRle(const uint8_t*& p, const uint8_t* end, int32_t* lengths, int32_t count);

} // namespace zl
