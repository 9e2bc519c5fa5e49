/*
 * Drives packed 10-bit RGB host formats through the public C interface, from parameter setting and
 * encoding to decoding into a fresh frame. The test builds 32-bit words with random spare bits,
 * compresses them, and compares the decoded words with the originals after masking those bits out.
 * A second test checks that these host formats default to the 10-bit RGB compressed format and
 * that a query with another RGB format fails. The helpers are written out here, so the expected
 * words do not depend on the library's own packing code.
 */
#include "imgproc/GbrR210FloatBayerApi.h"

using namespace zltest;
using namespace zlhosts;

namespace {

using R210Api = ApiTest;

constexpr int32_t kLayouts[] = {ZEPHLANE_FORMAT_R210, ZEPHLANE_FORMAT_R10K, ZEPHLANE_FORMAT_R210_LE,
                                ZEPHLANE_FORMAT_R10K_LE};

// Tells where the two spare bits of a word are: the R10K layouts keep them at the bottom, below
// the three components, and the R210 layouts at the top.
bool IsR10K(int32_t f) { return f == ZEPHLANE_FORMAT_R10K || f == ZEPHLANE_FORMAT_R10K_LE; }
bool IsLE(int32_t f) { return f == ZEPHLANE_FORMAT_R210_LE || f == ZEPHLANE_FORMAT_R10K_LE; }

// Builds the word from single bytes, so the result does not depend on the byte order of the
// machine. The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not
// fit in an int.
uint32_t ReadWord(const uint8_t* p, bool le) {
    return le ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
              : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

// Every layout at widths 8k + 2 and 8k + 4, rows at the minimum pitch,
// top-down and bottom-up, one and several threads: each 10-bit component
// comes back, the spare bits come back as 0.
TEST_F(R210Api, EveryLayoutRoundTrips) {
    for (int32_t host : kLayouts)
        for (int32_t w : {34, 36})
            for (uint32_t flip : {0u, 1u})
                for (int threads : {1, 4}) {
                    const int32_t hgt = 58;
                    SCOPED_TRACE(testing::Message() << zephlane_get_string(1, host) << " width " << w << " flip "
                                                    << flip << " threads " << threads);
                    ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, threads), 0);
                    HostPlanes src(1, 4 * w, hgt);
                    // The seed depends on layout and width but not on flip or thread count, so
                    // those runs compress the same picture.
                    Rng rng(uint64_t(host * 31 + w));
                    for (int32_t y = 0; y < hgt; ++y) {
                        // smooth rows with noise, random spare bits
                        for (int32_t x = 0; x < w; ++x) {
                            // The mask wraps values at 1024 instead of clamping them. In the red
                            // row, x = 0 with noise 7 gives 1030, which becomes 6, so sharp jumps
                            // occur as well.
                            const uint32_t b = (x * 7 + y * 3 + rng.Below(8)) & 1023;
                            const uint32_t g = (x * 5 + y * 11 + rng.Below(8)) & 1023;
                            const uint32_t r = (1023 - x * 9 + rng.Below(8)) & 1023;
                            uint32_t word = b | g << 10 | r << 20;
                            // R10K moves the components up by 2 and puts the random bits in 0 and
                            // 1; R210 puts them in bits 30 and 31.
                            word = IsR10K(host) ? word << 2 | rng.Below(4) : word | rng.Below(4) << 30;
                            uint8_t* p = src.Row(0, y) + 4 * x;
                            for (int i = 0; i < 4; ++i)
                                p[IsLE(host) ? i : 3 - i] = uint8_t(word >> (8 * i));
                        }
                    }
                    const auto before = src.Bytes();
                    Stream s;
                    ASSERT_TRUE(Encode(h, Ex(w, hgt, host, flip), ZEPHLANE_FORMAT_ANY, src.planes, s));
                    EXPECT_EQ(src.Bytes(), before);
                    for (int32_t extra : {-1, 12}) {
                        HostPlanes dst(1, 4 * w, hgt, extra);
                        int32_t fmt = 0;
                        // Width and height are passed as 0 here. The flip matches the one used for
                        // encoding, so row y of the output must equal row y of the source.
                        ASSERT_TRUE(Decode(h, s, Ex(0, 0, host, flip), dst.planes, &fmt));
                        EXPECT_EQ(fmt, ZEPHLANE_FORMAT_COMP_10_RGB);
                        // Clearing these bits in the source word alone also proves that the
                        // decoder writes them as 0, since the decoded word is compared unmasked.
                        const uint32_t spare = IsR10K(host) ? 3u : 3u << 30;
                        for (int32_t y = 0; y < hgt; ++y)
                            for (int32_t x = 0; x < w; ++x)
                                ASSERT_EQ(ReadWord(dst.Row(0, y) + 4 * x, IsLE(host)),
                                          ReadWord(src.Row(0, y) + 4 * x, IsLE(host)) & ~spare)
                                    << "x " << x << " y " << y;
                        EXPECT_TRUE(dst.GuardsIntact());
                    }
                }
}

TEST_F(R210Api, OnlyTheTenBitRgbFormat) {
    for (int32_t host : kLayouts) {
        EXPECT_EQ(DefaultCompressed(h, host, 64, 32), ZEPHLANE_FORMAT_COMP_10_RGB);
        // The 10-bit RGBA format is refused too, although its bit depth matches, so depth alone
        // does not decide. A negative return value means failure.
        for (int32_t comp : {ZEPHLANE_FORMAT_COMP_12_RGB, ZEPHLANE_FORMAT_COMP_14_RGB, ZEPHLANE_FORMAT_COMP_10_RGBA}) {
            ZephlaneFrameType in{64, 32, host}, c{0, 0, comp};
            uint32_t hs = 0;
            int32_t ms = 0;
            EXPECT_LT(zephlane_compress_query(h, &in, &c, &hs, &ms), 0) << host << " " << comp;
        }
    }
}

} // namespace
