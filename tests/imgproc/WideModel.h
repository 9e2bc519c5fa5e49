#pragma once
// Plain model of the 48-bit and 64-bit RGB(A) frontends, written sample by
// sample and independent of the row kernels.
#include <array>
#include <cstdint>

#include "support/TestData.h"

namespace widetest {

// 16-bit host sample to a code of `bits` bits.
inline uint32_t RefNarrow(uint32_t x, int bits, bool max32768) {
    if (!max32768)
        return x / (1u << (16 - bits));
    if (x >= 32768)
        return (1u << bits) - 1;
    return x / (1u << (15 - bits));
}

// Code back to 16 bits: its bit pattern repeated from the top of a 16-bit
// (or, for 0..32768, a 15-bit) word down; the top code of 0..32768 is 32768.
inline uint32_t RefWiden(uint32_t v, int bits, bool max32768) {
    const int outBits = max32768 ? 15 : 16;
    uint32_t out = 0;
    for (int i = 0; i < outBits; ++i) {
        uint32_t bit = (v >> (bits - 1 - i % bits)) & 1;
        out |= bit << (outBits - 1 - i);
    }
    if (max32768 && v == (1u << bits) - 1)
        out += 1;
    return out;
}

// Where each channel (R, G, B, A) sits in a host pixel; pos[3] is -1 for the
// 48-bit layouts. The 64-bit layouts without alpha keep the X sample there.
struct HostLayout {
    int bytesPerPixel;
    int pos[4];
    bool bigEndian;
};

inline HostLayout LayoutOf(int layout) {
    switch (layout) {
    case 10: return {6, {0, 1, 2, -1}, true};   // B48R
    case 11: return {6, {0, 1, 2, -1}, false};  // RGB48
    case 12: return {6, {2, 1, 0, -1}, false};  // BGR48
    case 1: return {8, {1, 2, 3, 0}, true};     // B64A / B64X
    case 2: return {8, {0, 1, 2, 3}, false};    // RGBA64 / RGBX64
    default: return {8, {2, 1, 0, 3}, false};   // BGRA64 / BGRX64
    }
}

using Channels = std::array<uint32_t, 4>; // R, G, B, A
using Codes = std::array<uint32_t, 4>;    // planes 0..3

inline void PutSample(uint8_t* p, uint32_t v, bool be) {
    p[be ? 0 : 1] = uint8_t(v >> 8);
    p[be ? 1 : 0] = uint8_t(v);
}
inline uint32_t GetSample(const uint8_t* p, bool be) {
    return be ? (uint32_t(p[0]) << 8 | p[1]) : (uint32_t(p[1]) << 8 | p[0]);
}

inline Channels ReadPixel(const uint8_t* px, const HostLayout& l) {
    Channels c{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        if (l.pos[k] >= 0)
            c[k] = GetSample(px + 2 * l.pos[k], l.bigEndian);
    return c;
}
inline void WritePixel(uint8_t* px, const HostLayout& l, const Channels& c) {
    for (int k = 0; k < 4; ++k)
        if (l.pos[k] >= 0)
            PutSample(px + 2 * l.pos[k], c[k], l.bigEndian);
}

inline Codes RefEncode(const Channels& c, int bits, int planes, bool max32768) {
    const uint32_t mod = 1u << bits;
    uint32_t r = RefNarrow(c[0], bits, max32768), g = RefNarrow(c[1], bits, max32768),
             b = RefNarrow(c[2], bits, max32768);
    Codes out{(b + mod - g) % mod, g, (r + mod - g) % mod, 0};
    if (planes == 4)
        out[3] = RefNarrow(c[3], bits, max32768);
    return out;
}

inline Channels RefDecode(const Codes& p, int bits, int planes, bool max32768) {
    const uint32_t mod = 1u << bits;
    uint32_t g = p[1];
    Channels c{RefWiden((p[2] + g) % mod, bits, max32768), RefWiden(g, bits, max32768),
               RefWiden((p[0] + g) % mod, bits, max32768), max32768 ? 0x8000u : 0xFFFFu};
    if (planes == 4)
        c[3] = RefWiden(p[3], bits, max32768);
    return c;
}

// A random 16-bit host sample that often lands on the edges of both ranges.
inline uint32_t RandomSample(zltest::Rng& rng) {
    static const uint32_t kEdges[] = {0, 1, 31, 32, 32735, 32767, 32768, 32769, 65534, 65535};
    switch (rng.Below(8)) {
    case 0: return kEdges[rng.Below(10)];
    case 1:
    case 2:
    case 3: return rng.Below(32769);
    default: return rng.Below(65536);
    }
}

} // namespace widetest
