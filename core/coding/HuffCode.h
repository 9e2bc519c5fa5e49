#pragma once
#include <cstdint>
#include <vector>

namespace zl {

// One symbol of a canonical code list: ordered by length descending, then by
// symbol ascending; the longest codes have the smallest values, from 0.
struct HuffCodeListEntry {
    int32_t symbol;
    uint32_t length;
    uint32_t code;
};

// Package-merge item: a leaf (symbol) or a package of two earlier items.
// References below n are leaves, n and above index the package pool.
struct CodeLengthPackage {
    uint64_t weight;
    uint32_t a, b;
};

// Working storage of BuildCodeLengths. A caller that builds codes again and
// again keeps one, which then allocates only when the alphabet grows.
struct CodeLengthScratch {
    std::vector<uint32_t> leaves, list, next, stack;
    std::vector<CodeLengthPackage> pool;
};

// Optimal code lengths under maxLength (package-merge). Every one of the n
// symbols gets a length in 1..maxLength, zero counts included, and the set is
// always complete (Kraft sum exactly 1). Leaves of equal count are ordered by
// increasing symbol, so the result depends on the counts alone.
// Needs n >= 2 and 2^maxLength >= n.
void BuildCodeLengths(uint32_t n, const uint64_t* counts, int32_t maxLength, std::vector<int32_t>& lengths,
                      CodeLengthScratch& scratch);
void BuildCodeLengths(uint32_t n, const uint64_t* counts, int32_t maxLength, std::vector<int32_t>& lengths);

// Canonical codes for a length set. False for maxLength >= 32, a length
// outside 1..maxLength, or a set that over-fills the code space; the list is
// then unusable. A set that leaves code space unused is accepted here.
bool AssignCanonicalCodes(uint32_t n, const int32_t* lengths, int32_t maxLength,
                          std::vector<HuffCodeListEntry>& codes);

// True when every length lies in 1..maxLength (maxLength < 32) and the
// lengths fill the code space exactly.
bool IsCompleteCode(uint32_t n, const int32_t* lengths, int32_t maxLength);

} // namespace zl
