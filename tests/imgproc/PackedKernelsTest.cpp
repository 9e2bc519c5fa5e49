// Row kernels of the packed 8-bit frontends against the per-pixel reference.
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include "imgproc/PackedCases.h"
#include "support/TestData.h"

namespace zltest::packed {
namespace {

class PackedKernels : public ::testing::TestWithParam<PackedCase> {};

// Whole groups: every written plane byte and every host byte equals the
// reference; nothing outside the given bytes changes; the host is only read
// when splitting and the planes only when joining.
TEST_P(PackedKernels, GroupsMatchReference) {
    const PackedCase& c = GetParam();
    const Layout& l = c.layout;
    Rng rng(0x5EED0000 + c.name.size());
    for (int groups : {1, 2, 3, 5}) {
        const int pixels = 16 * groups, hostBytes = l.bpp * pixels;
        // split
        GuardedBuffer host(hostBytes);
        rng.Fill(host.data(), hostBytes);
        std::vector<uint8_t> hostCopy(host.data(), host.data() + hostBytes);
        std::unique_ptr<GuardedBuffer> planes[4];
        uint8_t* p[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int k = 0; k < l.planes; ++k) {
            planes[k] = std::make_unique<GuardedBuffer>(pixels);
            std::fill_n(planes[k]->data(), pixels, GuardedBuffer::kCanary);
            p[k] = planes[k]->data();
        }
        c.split(host.data(), hostBytes, p[0], p[1], p[2], p[3]);
        EXPECT_TRUE(std::equal(hostCopy.begin(), hostCopy.end(), host.data()));
        for (int x = 0; x < pixels; ++x) {
            uint8_t want[4];
            RefEncode(l, host.data() + l.bpp * x, want);
            for (int k = 0; k < l.planes; ++k)
                ASSERT_EQ(p[k][x], want[k]) << "split groups " << groups << " pixel " << x << " plane " << k;
        }
        for (int k = 0; k < l.planes; ++k)
            EXPECT_TRUE(planes[k]->Intact()) << "plane " << k;

        // join
        for (int k = 0; k < l.planes; ++k)
            rng.Fill(p[k], pixels);
        std::fill_n(host.data(), hostBytes, uint8_t(0x3C));
        c.join(host.data(), hostBytes, p[0], p[1], p[2], p[3]);
        for (int x = 0; x < pixels; ++x) {
            uint8_t in[4] = {p[0][x], l.planes > 1 ? p[1][x] : uint8_t(0), l.planes > 2 ? p[2][x] : uint8_t(0),
                             l.planes > 3 ? p[3][x] : uint8_t(0)};
            uint8_t want[4];
            RefDecode(l, in, want);
            for (int b = 0; b < l.bpp; ++b)
                ASSERT_EQ(host.data()[l.bpp * x + b], want[b]) << "join groups " << groups << " pixel " << x;
        }
        EXPECT_TRUE(host.Intact());
        for (int k = 0; k < l.planes; ++k)
            EXPECT_TRUE(planes[k]->Intact()) << "plane " << k;
    }
}

// Counts below one group touch nothing, whatever the pointers.
TEST_P(PackedKernels, ShortCountsTouchNothing) {
    const PackedCase& c = GetParam();
    GuardedBuffer host(64, 1); // deliberately misaligned
    std::fill_n(host.data(), 64, GuardedBuffer::kCanary);
    for (int32_t count : {0, 1, 15, -64}) {
        c.split(host.data(), count, nullptr, nullptr, nullptr, nullptr);
        c.join(host.data(), count, nullptr, nullptr, nullptr, nullptr);
    }
    EXPECT_TRUE(host.Intact());
    EXPECT_TRUE(std::all_of(host.data(), host.data() + 64, [](uint8_t b) { return b == GuardedBuffer::kCanary; }));
}

// Uncoded bytes: the fourth byte of a pixel never reaches a plane and is
// written as 255; a one-plane YUV join writes neutral chroma.
TEST_P(PackedKernels, UncodedBytes) {
    const PackedCase& c = GetParam();
    const Layout& l = c.layout;
    if (l.bpp != 4 || l.planes == 4)
        return; // no uncoded fourth byte
    alignas(16) uint8_t hostA[64], hostB[64];
    alignas(16) uint8_t planesA[3][16], planesB[3][16];
    Rng rng(99);
    rng.Fill(hostA, 64);
    std::copy(hostA, hostA + 64, hostB);
    for (int x = 0; x < 16; ++x)
        hostB[4 * x + l.pos[3]] = uint8_t(~hostA[4 * x + l.pos[3]]);
    c.split(hostA, 64, planesA[0], planesA[1], planesA[2], nullptr);
    c.split(hostB, 64, planesB[0], planesB[1], planesB[2], nullptr);
    for (int k = 0; k < l.planes; ++k)
        EXPECT_TRUE(std::equal(planesA[k], planesA[k] + 16, planesB[k])) << "plane " << k;
    std::fill_n(hostA, 64, uint8_t(0));
    c.join(hostA, 64, planesA[0], planesA[1], planesA[2], nullptr);
    for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(hostA[4 * x + l.pos[3]], 255);
        if (l.algo == Algo::YUV && l.planes == 1) {
            EXPECT_EQ(hostA[4 * x + l.pos[1]], 128);
            EXPECT_EQ(hostA[4 * x + l.pos[2]], 128);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, PackedKernels, ::testing::ValuesIn(AllPackedCases()),
                         [](const auto& info) { return CaseName(info.param); });

} // namespace
} // namespace zltest::packed
