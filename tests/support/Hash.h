#pragma once
#include <cstdint>

namespace zltest {

// A well-mixing 32-bit integer hash, for content that depends on position.
inline uint32_t Hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

} // namespace zltest
