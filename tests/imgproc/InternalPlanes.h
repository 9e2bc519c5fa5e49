#pragma once
// Four internal 16-bit planes of one pitch whose rows start on 16-byte
// boundaries, like the default layout, filled with 0xEEEE.
#include <array>
#include <cstdint>
#include <vector>

#include "coding/PlaneRef.h"

namespace zltest {

struct InternalPlanes {
    InternalPlanes(int32_t width, int32_t rows) : pitch(((2 * width + 15) / 16) * 16), rows(rows) {
        for (auto& p : mem)
            p.assign(size_t(pitch) * rows / 2 + 16, 0xEEEE);
    }
    uint16_t* Row(int p, int32_t y) {
        auto* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mem[p].data()) + 15) & ~uintptr_t(15));
        return reinterpret_cast<uint16_t*>(base + size_t(pitch) * y);
    }
    // the first `planes` planes, bottom-up when flipped; the rest cleared
    void Refs(zl::PlaneRef out[4], int planes, bool flip = false) {
        for (int p = 0; p < 4; ++p)
            out[p] = p >= planes ? zl::PlaneRef{}
                     : flip      ? zl::PlaneRef{reinterpret_cast<uint8_t*>(Row(p, rows - 1)), -pitch, 0}
                                 : zl::PlaneRef{reinterpret_cast<uint8_t*>(Row(p, 0)), pitch, 0};
    }
    int32_t pitch, rows;
    std::array<std::vector<uint16_t>, 4> mem;
};

} // namespace zltest
