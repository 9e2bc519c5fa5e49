#pragma once
#include <algorithm>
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

// The code tables a coder mode 1 stream carries after its 32 header bytes,
// one a plane: take(plane, lengths) for each until it answers false. A short
// area reads zero lengths for the rest.
template <class Take>
bool ForEachHeaderCodeTable(const uint8_t* p, const uint8_t* end, int32_t planes, int32_t bits, Take take) {
    std::vector<int32_t> lengths(size_t(1) << bits);
    for (int32_t c = 0; c < planes; ++c) {
        std::fill(lengths.begin(), lengths.end(), 0);
        ReadCodeLengthsRle(p, end, lengths.data(), int32_t(lengths.size()));
        if (!take(c, lengths.data()))
            return false;
    }
    return true;
}

} // namespace zl
