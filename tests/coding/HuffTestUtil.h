#pragma once
// Plain reference pieces for the Huffman tests: a bit-at-a-time writer, an
// independent canonical code and a bit-by-bit decoder.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "support/TestData.h"

namespace hufftest {

class RefBitWriter {
public:
    void Put(uint32_t code, uint32_t length)
    {
        for (uint32_t b = length; b-- > 0;)
            PutBit((code >> b) & 1);
    }
    void PutBit(uint32_t bit)
    {
        if (bits_ % 8 == 0)
            bytes_.push_back(0);
        if (bit)
            bytes_.back() |= uint8_t(0x80 >> (bits_ % 8));
        ++bits_;
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint64_t Bits() const { return bits_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t bits_ = 0;
};

struct RefCode {
    uint32_t code = 0;
    uint32_t length = 0;
};

// Canonical codes: longest first from 0, one length by increasing symbol.
inline std::vector<RefCode> CanonicalCodes(const std::vector<int32_t>& lengths)
{
    std::vector<uint32_t> order(lengths.size());
    for (uint32_t s = 0; s < order.size(); ++s)
        order[s] = s;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return lengths[a] > lengths[b]; });
    std::vector<RefCode> codes(lengths.size());
    // each length continues one past the last code of the longer ones,
    // shortened to its own length
    int64_t last = -1;
    int32_t prevLength = order.empty() ? 0 : lengths[order[0]];
    for (uint32_t s : order) {
        if (last >= 0)
            last >>= (prevLength - lengths[s]);
        prevLength = lengths[s];
        codes[s] = {uint32_t(++last), uint32_t(lengths[s])};
    }
    return codes;
}

// Bit-by-bit decoder over a bit string given as bytes (zero bits past end).
class RefDecoder {
public:
    RefDecoder(const std::vector<int32_t>& lengths, int32_t maxLength) : max_(maxLength)
    {
        const std::vector<RefCode> codes = CanonicalCodes(lengths);
        byLength_.assign(size_t(maxLength) + 1, std::vector<int32_t>());
        for (uint32_t s = 0; s < codes.size(); ++s) {
            auto& row = byLength_[codes[s].length];
            if (row.size() <= codes[s].code)
                row.resize(codes[s].code + 1, -1);
            row[codes[s].code] = int32_t(s);
        }
    }
    // Decodes the code at the top of a value of `width` bits; returns the
    // symbol and its length, or -1 when no code fits in width bits.
    int32_t DecodeTop(uint64_t value, uint32_t width, uint32_t& length) const
    {
        for (uint32_t l = 1; l <= uint32_t(max_) && l <= width; ++l) {
            const uint64_t prefix = value >> (width - l);
            const auto& row = byLength_[l];
            if (prefix < row.size() && row[prefix] >= 0) {
                length = l;
                return row[prefix];
            }
        }
        return -1;
    }

private:
    int32_t max_;
    std::vector<std::vector<int32_t>> byLength_;
};

// Residual-like counts: two-sided geometric around 0 (wrapping), with the
// given spread; zero counts where the rounded mass is zero.
inline std::vector<uint64_t> LaplaceCounts(uint32_t n, double spread, uint64_t total)
{
    std::vector<uint64_t> counts(n, 0);
    for (uint32_t s = 0; s < n; ++s) {
        const int32_t d = int32_t(s) < int32_t(n / 2) ? int32_t(s) : int32_t(s) - int32_t(n);
        counts[s] = uint64_t(double(total) * std::exp(-std::abs(double(d)) / spread));
    }
    return counts;
}

// Symbols drawn from counts (counts of zero still drawn now and then).
inline std::vector<uint32_t> DrawSymbols(const std::vector<uint64_t>& counts, size_t number, zltest::Rng& rng)
{
    std::vector<uint64_t> cumulative(counts.size());
    uint64_t sum = 0;
    for (size_t s = 0; s < counts.size(); ++s)
        cumulative[s] = (sum += counts[s]);
    std::vector<uint32_t> out(number);
    for (size_t i = 0; i < number; ++i) {
        if (sum == 0 || rng.Below(16) == 0) {
            out[i] = rng.Below(uint32_t(counts.size()));
            continue;
        }
        const uint64_t r = rng.Next() % sum;
        out[i] = uint32_t(std::upper_bound(cumulative.begin(), cumulative.end(), r) - cumulative.begin());
    }
    return out;
}

inline double KraftSumTimes(const std::vector<int32_t>& lengths, int32_t maxLength, uint64_t& space)
{
    space = 0;
    for (int32_t l : lengths)
        space += uint64_t(1) << (maxLength - l);
    return double(space) / double(uint64_t(1) << maxLength);
}

} // namespace hufftest
