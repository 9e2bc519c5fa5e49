/*
 * Checks the conversion between 16-bit host samples and codes of 10, 12 or 14 bits, for both the
 * full range and 0..32768. The scalar conversions are first compared with the bit-by-bit model
 * over all inputs, then tested for properties that hold without it, then against worked values.
 * The last test sends rows that cover every sample value and every code through the 48-bit and
 * 64-bit frontends. There, encoding a decoded row must reproduce the same planes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imgproc/TImgProcFrontend48.h"
#include "imgproc/TImgProcFrontend64.h"
#include "imgproc/WideReference.h"
#include "imgproc/WideRgbKernels.h"

namespace {

using namespace widetest;

// The range decides the divisor: at 10 bits, 32735 gives 32735 / 64 = 511 in full range but 32735
// / 32 = 1022 for 0..32768.
uint32_t Narrow(uint32_t x, int bits, bool max32768) {
    return max32768 ? zl::NarrowSample32768(x, bits) : zl::NarrowSample16(x, bits);
}
uint32_t Widen(uint32_t v, int bits, bool max32768) {
    return max32768 ? zl::WidenSample32768(v, bits) : zl::WidenSample16(v, bits);
}

TEST(WideSample, ConversionsMatchModelExhaustively) {
    for (int bits : {10, 12, 14})
        for (bool mode : {false, true}) {
            SCOPED_TRACE(testing::Message() << "bits " << bits << " mode " << mode);
            for (uint32_t x = 0; x < 65536; ++x) {
                ASSERT_EQ(Narrow(x, bits, mode), RefNarrow(x, bits, mode)) << "x " << x;
            }
            for (uint32_t v = 0; v < (1u << bits); ++v) {
                ASSERT_EQ(Widen(v, bits, mode), RefWiden(v, bits, mode)) << "v " << v;
            }
        }
}

TEST(WideSample, NarrowUndoesWidenAndWidenNarrowKeepsTopBits) {
    for (int bits : {10, 12, 14}) {
        const uint32_t m = (1u << bits) - 1;
        for (bool mode : {false, true}) {
            SCOPED_TRACE(testing::Message() << "bits " << bits << " mode " << mode);
            uint32_t prev = 0;
            for (uint32_t v = 0; v <= m; ++v) {
                uint32_t w = Widen(v, bits, mode);
                // Widening must lose nothing, or a frame that was decoded and encoded again would
                // drift.
                ASSERT_EQ(Narrow(w, bits, mode), v) << "v " << v;
                // Code 0 has no predecessor to compare with.
                if (v) {
                    ASSERT_GT(w, prev) << "v " << v; // strictly increasing
                }
                prev = w;
            }
            EXPECT_EQ(Widen(0, bits, mode), 0u);
            EXPECT_EQ(Widen(m, bits, mode), mode ? 32768u : 65535u);

            int topCount = 0;
            for (uint32_t x = 0; x < 65536; ++x) {
                uint32_t c = Narrow(x, bits, mode);
                ASSERT_LE(c, m) << "x " << x;
                uint32_t back = Widen(c, bits, mode);
                // Narrowing the widened value gives the same code, so a second pass through the
                // conversions changes nothing more.
                ASSERT_EQ(Narrow(back, bits, mode), c) << "x " << x;
                if (!mode) {
                    // Same top bits; the low bits become a copy of them.
                    ASSERT_EQ(back >> (16 - bits), x >> (16 - bits)) << "x " << x;
                } else if (x <= 32768) {
                    ASSERT_LE(back, 32768u) << "x " << x;
                    // 32768 is reserved for the top code, and no lower code may widen to it.
                    ASSERT_EQ(back == 32768u, c == m) << "x " << x;
                    // The top code is left out because 32768 has one more bit: at 10 bits, 32768
                    // >> 5 is 1024, while 32736 >> 5 is 1023.
                    if (c < m) {
                        ASSERT_EQ(back >> (15 - bits), x >> (15 - bits)) << "x " << x;
                    }
                    topCount += c == m;
                } else {
                    // Outside the declared range: taken as 32768.
                    ASSERT_EQ(c, m) << "x " << x;
                    ASSERT_EQ(back, 32768u) << "x " << x;
                }
            }
            if (mode) {
                // The top code takes the last full step plus 32768 itself, 2^(15 - bits) + 1
                // values. At 10 bits that is 32736 to 32768, or 33.
                EXPECT_EQ(topCount, bits == 10 ? 33 : bits == 12 ? 9 : 3);
            }
        }
    }
}

TEST(WideSample, WorkedWidenings) {
    struct Row {
        int bits;
        uint32_t v, full, max32768;
    };
    // Widening repeats the code's bits below itself. For 10 bits and 511, the full range gives 511
    // << 6 | 511 >> 4 = 32735 and the other 511 << 5 | 511 >> 5 = 16367. For 1023 the latter gives
    // 32767, and the extra 1 for the top code makes it 32768.
    const Row rows[] = {
        {10, 0, 0, 0},           {10, 1, 64, 32},          {10, 511, 32735, 16367},  {10, 512, 32800, 16400},
        {10, 1022, 65471, 32735}, {10, 1023, 65535, 32768}, {12, 1, 16, 8},           {12, 2048, 32776, 16388},
        {12, 4094, 65519, 32759}, {12, 4095, 65535, 32768}, {14, 1, 4, 2},            {14, 8192, 32770, 16385},
        {14, 16382, 65531, 32765}, {14, 16383, 65535, 32768},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(zl::WidenSample16(r.v, r.bits), r.full) << r.bits << " " << r.v;
        EXPECT_EQ(zl::WidenSample32768(r.v, r.bits), r.max32768) << r.bits << " " << r.v;
    }
}

// Through the frontends: every 16-bit value in every channel encodes as the
// model says and decodes to its widened narrowing; every code of every plane
// decodes to host samples that encode back to it.
template <class FE>
void RoundTripEveryValue(FE& fe, bool mode) {
    const HostLayout l = LayoutOf(FE::kLayout);
    const int bpp = l.bytesPerPixel;
    // The flag is passed to the frontend as asked, while the expected values follow it only for
    // the 8-byte pixels.
    const bool eff = mode && HonoursMax32768<FE>();
    const uint32_t m = (1u << FE::kBits) - 1;
    fe.use16UMax32768 = mode;

    {
        // Covers all 65536 values, then repeats 0 to 4 so that the row length is odd.
        const int width = 65536 + 5;
        HostFrame host(1, bpp * width, 0, false);
        for (int x = 0; x < width; ++x) {
            uint32_t v = uint32_t(x) & 0xFFFF;
            // The multipliers are odd and the XOR is reversible, so each formula runs through all
            // 16-bit values in its own order. Every channel is covered while the channels of a
            // pixel mostly differ.
            WritePixel(host.Row(0) + bpp * x, l, {v, (v * 40503u + 7) & 0xFFFF, v ^ 0xFFFF, (v * 3 + 1) & 0xFFFF});
        }
        zl::PlaneRef h[4] = {host.Ref(), {}, {}, {}};
        PlaneSet planes(FE::kPlanes, width, 1);
        fe.ToInternal(h, width, 1, planes.refs);
        HostFrame out(1, bpp * width, 0, false);
        zl::PlaneRef oh[4] = {out.Ref(), {}, {}, {}};
        fe.FromInternal(oh, width, 1, planes.refs);
        for (int x = 0; x < width; ++x) {
            Channels in = ReadPixel(host.Row(0) + bpp * x, l), back = ReadPixel(out.Row(0) + bpp * x, l);
            // The fourth channel is compared only when it has a plane of its own, because
            // otherwise the decoder has no sample to restore.
            for (int c = 0; c < 3 + (FE::kPlanes == 4); ++c)
                ASSERT_EQ(back[c], RefWiden(RefNarrow(in[c], FE::kBits, eff), FE::kBits, eff))
                    << "x " << x << " channel " << c;
        }
        PlaneSet again(FE::kPlanes, width, 1);
        fe.ToInternal(oh, width, 1, again.refs);
        for (int k = 0; k < FE::kPlanes; ++k) {
            // Compares just the samples, not the padding that PlaneSet adds to a row.
            ASSERT_EQ(0, std::memcmp(planes.Row(k, 0), again.Row(k, 0), 2 * width)) << "plane " << k;
        }
    }
    {
        // Every code once, then 0, 1 and 2 again, which makes 1027 pixels at 10 bits.
        const int width = int(m) + 1 + 3;
        PlaneSet planes(FE::kPlanes, width, 1);
        for (int x = 0; x < width; ++x) {
            uint32_t v = uint32_t(x) & m;
            // Each expression takes every code once as v runs through its range. At 10 bits, v =
            // 200 stores 1001, 200 and 823, which decode to blue (1001 + 200) % 1024 = 177, green
            // 200 and red 1023, so the modulo wrap is exercised too.
            Codes c{(v * 5 + 1) & m, v, m - v, v};
            for (int k = 0; k < FE::kPlanes; ++k)
                PutCode(planes.Row(k, 0), x, c[k]);
        }
        HostFrame out(1, bpp * width, 0, false);
        zl::PlaneRef oh[4] = {out.Ref(), {}, {}, {}};
        fe.FromInternal(oh, width, 1, planes.refs);
        PlaneSet again(FE::kPlanes, width, 1);
        fe.ToInternal(oh, width, 1, again.refs);
        for (int k = 0; k < FE::kPlanes; ++k) {
            ASSERT_EQ(0, std::memcmp(planes.Row(k, 0), again.Row(k, 0), 2 * width)) << "plane " << k;
        }
    }
    // The frontend belongs to the caller, so the flag is put back to full range for its next use.
    fe.use16UMax32768 = 0;
}

TEST(WideSample, EveryValueRoundTripsThroughEveryFrontend) {
    zl::Frontend48Set set48;
    zl::Frontend64Set set64;
    // Generic because each frontend in a set has its own type, with its plane count, depth and
    // layout as constants.
    auto run = [](auto& fe) {
        for (bool mode : {false, true}) {
            SCOPED_TRACE(testing::Message() << "planes " << fe.kPlanes << " bits " << fe.kBits << " layout "
                                            << fe.kLayout << " mode " << mode);
            RoundTripEveryValue(fe, mode);
        }
    };
    set48.ForEach(run);
    set64.ForEach(run);
}

} // namespace
