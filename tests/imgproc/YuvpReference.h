/*
 * Supplies expected values from simple scalar code: sample planes with random content, unaligned
 * word access, packed V210 rows, the two vertical chroma filters and the widening to 16 bits. The
 * filters take pitches in samples and number their rows from the top of the frame, so a band and a
 * full pass give the same result for a row.
 */
#pragma once
// Plain per-sample descriptions of the 10-bit and packed YUV host layouts,
// used as references by the tests of their frontends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "support/TestData.h"

namespace zltest {

enum class Host { YUY2, UYVY, P210, P010, V210, V410, Planar10, Planar16Limited, Planar16Full };

// Sample planes of one frame: Y at w x h, chroma at cw x ch (absent when
// cw is 0). Values are 8-bit for YUY2/UYVY, 10-bit otherwise.
struct Samples {
    int32_t w = 0, h = 0, cw = 0, ch = 0;
    std::vector<uint16_t> y, u, v;
    // Nothing checks the coordinates. Rows are packed without padding, so an x beyond the width
    // lands in the next row.
    uint16_t& Y(int32_t x, int32_t r) { return y[size_t(r) * w + x]; }
    uint16_t& U(int32_t x, int32_t r) { return u[size_t(r) * cw + x]; }
    uint16_t& V(int32_t x, int32_t r) { return v[size_t(r) * cw + x]; }
    uint16_t Y(int32_t x, int32_t r) const { return y[size_t(r) * w + x]; }
    uint16_t U(int32_t x, int32_t r) const { return u[size_t(r) * cw + x]; }
    uint16_t V(int32_t x, int32_t r) const { return v[size_t(r) * cw + x]; }

    static Samples Random(int32_t w, int32_t h, int32_t cw, int32_t ch, int bits, Rng& rng) {
        Samples s;
        s.w = w, s.h = h, s.cw = cw, s.ch = ch;
        s.y.resize(size_t(w) * h);
        s.u.resize(size_t(cw) * ch);
        s.v.resize(size_t(cw) * ch);
        // Planes are filled in the order Y, U, V from one generator, so a given seed and size
        // reproduce the same frame. With 10 bits the values run from 0 to 1023.
        for (auto* p : {&s.y, &s.u, &s.v})
            for (auto& x : *p)
                x = uint16_t(rng.Below(1u << bits));
        return s;
    }
};

// Copying through memcpy allows any address; a cast pointer would require alignment. The bytes are
// taken in the machine's own order.
inline uint16_t Get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint32_t Get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// V210 row, exactly the words a join writes.
inline void PackV210Row(uint8_t* row, int32_t w, const uint16_t* y, const uint16_t* u, const uint16_t* v) {
    // Six pixels fill one 16-byte group; p counts the pixel pairs left over, 0 to 2. A width of 10
    // gives n = 1 and p = 2.
    const int32_t n = w / 6, p = w / 2 - 3 * n;
    for (int32_t g = 0; g <= n; ++g) {
        uint8_t* q = row + 16 * g;
        const uint16_t* Y = y + 6 * g;
        const uint16_t* U = u + 3 * g;
        const uint16_t* V = v + 3 * g;
        if (g < n) {
            // Samples are not masked, so they must be at most 1023 or they would spill into the
            // neighbouring field. The top two bits of each word stay zero.
            Put32(q, U[0] | Y[0] << 10 | uint32_t(V[0]) << 20);
            Put32(q + 4, Y[1] | U[1] << 10 | uint32_t(Y[2]) << 20);
            Put32(q + 8, V[1] | Y[3] << 10 | uint32_t(U[2]) << 20);
            Put32(q + 12, Y[4] | V[2] << 10 | uint32_t(Y[5]) << 20);
        } else if (p > 0) {
            Put32(q, U[0] | Y[0] << 10 | uint32_t(V[0]) << 20);
            // One leftover pair ends after two words and two pairs after three; the rest of the
            // group is left unwritten.
            if (p == 1) {
                Put32(q + 4, Y[1]);
            } else {
                Put32(q + 4, Y[1] | U[1] << 10 | uint32_t(Y[2]) << 20);
                Put32(q + 8, V[1] | Y[3] << 10);
            }
        }
    }
}

// Bytes of host row of plane i that a join writes.
inline int32_t WrittenBytes(Host host, int32_t plane, int32_t w) {
    switch (host) {
    case Host::YUY2:
    case Host::UYVY: return 2 * w;
    case Host::P210:
    case Host::P010: return plane == 0 ? 2 * w : 4 * (w / 2);
    case Host::V210: {
        const int32_t n = w / 6, p = w / 2 - 3 * n;
        // Agrees with PackV210Row: width 10 gives 16 + 12 = 28 bytes.
        return 16 * n + (p == 1 ? 8 : p == 2 ? 12 : 0);
    }
    case Host::V410: return 4 * w;
    default: return 0;
    }
}

// Scalar references of the two vertical kernels.
inline void RefV121(const uint16_t* s, uint16_t* d, ptrdiff_t sp, ptrdiff_t dp, int32_t w, int32_t f, int32_t c) {
    // Both f and c count input rows, and f + c should be even so that row 2y + 1 exists. Only the
    // top edge is clamped. Inputs 10, 20, 31 give (10 + 40 + 31 + 2) >> 2 = 20.
    for (int32_t y = f / 2; y < (f + c) / 2; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int a = s[std::max(2 * y - 1, 0) * sp + x] & 1023, b = s[2 * y * sp + x] & 1023,
                      e = s[(2 * y + 1) * sp + x] & 1023;
            d[y * dp + x] = uint16_t((a + 2 * b + e + 2) >> 2);
        }
}

inline void RefV4Tap(uint16_t* p, ptrdiff_t pitch, int32_t w, int32_t n, int32_t f, int32_t c) {
    // Reads even rows alone, clamped to the n stored ones, while the loop writes odd rows. Working
    // in place therefore cannot disturb a later result.
    auto R = [&](int32_t k, int32_t x) { return int32_t(p[2 * std::clamp(k, 0, n - 1) * pitch + x]); };
    for (int32_t i = f; i < f + c; ++i)
        for (int32_t x = 0; x < w; ++x) {
            int32_t v = (9 * (R(i, x) + R(i + 1, x)) - R(i - 1, x) - R(i + 2, x) + 8) >> 4;
            // The negative outer weights can overshoot: inner rows of 1023 with outer rows of 0
            // give 1151, which is clamped to 1023.
            p[(2 * i + 1) * pitch + x] = uint16_t(std::clamp(v, 0, 1023));
        }
}

inline uint16_t Widen16(uint16_t s, bool full) { return full ? uint16_t((s << 6) | (s >> 4)) : uint16_t(s << 6); }

} // namespace zltest
