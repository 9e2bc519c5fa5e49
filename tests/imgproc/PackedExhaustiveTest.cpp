// Every 8-bit colour triple through the row kernels of one instance per
// matrix, in both directions, against the per-pixel reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "imgproc/PackedCases.h"

namespace zltest::packed {
namespace {

constexpr int32_t kWidth = 4096; // 2^24 pixels as 4096 rows of 4096
constexpr int32_t kRowsPerChunk = 256;

// Rows aligned so that every pixel goes through the kernel.
void Exhaustive(const PackedCase& c) {
    const Layout& l = c.layout;
    const int32_t hostStride = l.bpp * kWidth;
    std::vector<uint8_t> hostStore(size_t(hostStride) * kRowsPerChunk + 64);
    std::vector<uint8_t> planeStore[4];
    uint8_t* host = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(hostStore.data()) + 63) & ~uintptr_t(63));
    zl::PlaneRef h[4] = {{host, hostStride, 0}, {}, {}, {}};
    zl::PlaneRef p[4] = {};
    for (int k = 0; k < l.planes; ++k) {
        planeStore[k].resize(size_t(kWidth) * kRowsPerChunk + 64);
        p[k].data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(planeStore[k].data()) + 63) & ~uintptr_t(63));
        p[k].stride = kWidth;
    }
    uint64_t splitMismatches = 0, joinMismatches = 0;
    for (uint32_t first = 0; first < (1u << 24); first += kWidth * kRowsPerChunk) {
        // pixel i of the chunk carries the colour triple first + i (R, G, B or Y, Cb, Cr)
        for (uint32_t i = 0; i < uint32_t(kWidth * kRowsPerChunk); ++i) {
            const uint32_t v = first + i;
            uint8_t* px = host + size_t(l.bpp) * i;
            px[l.pos[0]] = uint8_t(v >> 16);
            px[l.pos[1]] = uint8_t(v >> 8);
            px[l.pos[2]] = uint8_t(v);
            if (l.bpp == 4)
                px[l.pos[3]] = uint8_t(v * 7);
        }
        c.frontend->ToInternal(h, kWidth, kRowsPerChunk, p);
        for (uint32_t i = 0; i < uint32_t(kWidth * kRowsPerChunk); ++i) {
            uint8_t want[4];
            RefEncode(l, host + size_t(l.bpp) * i, want);
            for (int k = 0; k < l.planes; ++k)
                splitMismatches += p[k].data[i] != want[k];
        }
        // the same triples as plane samples
        for (uint32_t i = 0; i < uint32_t(kWidth * kRowsPerChunk); ++i) {
            const uint32_t v = first + i;
            p[0].data[i] = uint8_t(v >> 16);
            if (l.planes >= 3) {
                p[1].data[i] = uint8_t(v >> 8);
                p[2].data[i] = uint8_t(v);
            }
            if (l.planes == 4)
                p[3].data[i] = uint8_t(v * 7);
        }
        c.frontend->FromInternal(h, kWidth, kRowsPerChunk, p);
        for (uint32_t i = 0; i < uint32_t(kWidth * kRowsPerChunk); ++i) {
            uint8_t in[4] = {p[0].data[i], 0, 0, 0}, want[4];
            for (int k = 1; k < l.planes; ++k)
                in[k] = p[k].data[i];
            RefDecode(l, in, want);
            for (int b = 0; b < l.bpp; ++b)
                joinMismatches += host[size_t(l.bpp) * i + b] != want[b];
        }
    }
    EXPECT_EQ(splitMismatches, 0u) << c.name;
    EXPECT_EQ(joinMismatches, 0u) << c.name;
}

class PackedExhaustive : public ::testing::TestWithParam<std::string> {};

TEST_P(PackedExhaustive, AllColours) { Exhaustive(FindPackedCase(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Matrices, PackedExhaustive,
                         ::testing::Values("BGR_3_601F", "RGB_3_709F", "BGRX_3_601L", "XRGB_3_709L",
                                           // with alpha, and the reversed order
                                           "ABGR_4_601F", "RGBA_4_709F", "ARGB_4_601L", "XBGR_3_709L"));

} // namespace
} // namespace zltest::packed
