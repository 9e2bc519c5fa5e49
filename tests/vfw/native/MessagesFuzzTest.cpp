// The message inputs of the fuzz target, replayed with mutations in every
// native build, so the sanitizer builds walk the refusals too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/VfwMessages.h"

namespace vfw {
namespace {

TEST(VfwMessagesFuzz, SeedsAndTheirMutations) {
    const auto seeds = MessageSeeds();
    ASSERT_GE(seeds.size(), 15u);
    uint32_t x = 12345;
    for (const auto& seed : seeds) {
        RunMessages(seed.data(), seed.size());
        for (int m = 0; m < 40; ++m) {
            std::vector<uint8_t> input = seed;
            for (int k = 0; k < 1 + m % 4; ++k) {
                x = x * 1103515245u + 12345u;
                const size_t at = (x >> 8) % input.size();
                input[at] = uint8_t(input[at] ^ (1u << ((x >> 4) & 7)) ^ (m & 8 ? x >> 24 : 0));
            }
            if (m % 10 == 9)
                input.resize(input.size() / 2);
            RunMessages(input.data(), input.size());
        }
    }
}

// inputs that once failed: bitmap sizes near 2^31 on both sides
TEST(VfwMessagesFuzz, StoredRegressions) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZL_VFW_FUZZ_REGRESSIONS)) {
        std::ifstream f(entry.path(), std::ios::binary);
        const std::vector<uint8_t> input((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        RunMessages(input.data(), input.size());
        ++n;
    }
    EXPECT_GE(n, 4u);
}

} // namespace
} // namespace vfw
