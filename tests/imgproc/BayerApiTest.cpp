#include <climits>
#include "imgproc/GbrR210FloatBayerApi.h"

using namespace zltest;
using namespace zlhosts;

namespace {

using BayerApi = ApiTest;

constexpr int32_t kOrders[] = {ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG, ZEPHLANE_FORMAT_BAYER_12_PACKED_GRBG,
                               ZEPHLANE_FORMAT_BAYER_12_PACKED_BGGR};

int32_t MinPitch(int32_t w) { return ((12 * w + 7) / 8 + 3) / 4 * 4; }

// Photosite i of a row (12 bits; the first of a group in the top bits of
// its first little-endian word).

// Bits that would fall at or past `limit` bytes are left alone.
void SetPhotosite(uint8_t* row, int32_t i, uint32_t v, int32_t limit = INT32_MAX) {
    for (int b = 0; b < 12; ++b) {
        const int32_t bit = 96 * (i / 8) + 12 * (i % 8) + b;  // from the top of the group's 96 bits
        const int32_t word = bit / 32, shift = 31 - bit % 32;
        if (4 * word + shift / 8 >= limit)
            continue;
        uint8_t* byte = row + 4 * word + shift / 8;
        const uint8_t m = uint8_t(1u << (shift % 8));
        *byte = ((v >> (11 - b)) & 1) ? uint8_t(*byte | m) : uint8_t(*byte & ~m);
    }
}

// Every cell order at widths 8k + 2, 8k + 4, 8k + 6 and 8k with rows at the
// minimum pitch (the last group of a row may be cut short there), one and
// several threads, progressive and interlaced: the frame comes back byte for
// byte once the fields past the width are 0, and what those fields held
// changes neither the compressed frame nor the decoded one.
TEST_F(BayerApi, EveryOrderRoundTripsAtTheMinimumPitch) {
    for (int32_t order : kOrders)
        for (int32_t w : {34, 36, 38, 40})
            for (int32_t hgt : {30, 56})
                for (int threads : {1, 4})
                    for (int interlace : {0, 1}) {
                        if (interlace && hgt % 4)
                            continue;
                        SCOPED_TRACE(testing::Message() << zephlane_get_string(1, order) << " " << w << "x" << hgt
                                                        << " threads " << threads << " interlace " << interlace);
                        ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, threads), 0);
                        const int32_t pitch = MinPitch(w);
                        HostPlanes clean(1, pitch, hgt), noisy(1, pitch, hgt);
                        Rng rng(uint64_t(order * 1000 + w + hgt));
                        for (int32_t y = 0; y < hgt; ++y) {
                            rng.Fill(noisy.Row(0, y), size_t(pitch));
                            for (int32_t x = 0; x < w; ++x)
                                SetPhotosite(noisy.Row(0, y), x, (x * 37 + y * 101 + rng.Below(64)) & 4095);
                            std::memcpy(clean.Row(0, y), noisy.Row(0, y), size_t(pitch));
                            for (int32_t x = w; x < 8 * ((w + 7) / 8) && 3 * x / 2 < pitch; ++x)
                                SetPhotosite(clean.Row(0, y), x, 0, pitch);
                        }
                        const auto before = noisy.Bytes();
                        Stream a, b;
                        const ZephlaneFrameTypeEx in = Ex(w, hgt, order, 0, 0, 0, interlace);
                        ASSERT_TRUE(Encode(h, in, ZEPHLANE_FORMAT_ANY, noisy.planes, a));
                        ASSERT_TRUE(Encode(h, in, ZEPHLANE_FORMAT_ANY, clean.planes, b));
                        EXPECT_EQ(noisy.Bytes(), before);
                        EXPECT_EQ(a.frame, b.frame) << "fields past the width reached the stream";
                        for (int32_t extra : {-1, 8}) {
                            HostPlanes dst(1, pitch, hgt, extra);
                            for (int32_t y = 0; y < hgt; ++y)
                                std::memset(dst.Row(0, y), 0x5C, size_t(pitch));
                            int32_t fmt = 0;
                            ASSERT_TRUE(Decode(h, a, Ex(0, 0, order, 0, 0, 0, interlace), dst.planes, &fmt));
                            EXPECT_EQ(fmt, ZEPHLANE_FORMAT_COMP_12_BAYER);
                            EXPECT_EQ(dst.Bytes(), clean.Bytes());
                            EXPECT_TRUE(dst.GuardsIntact());
                        }
                    }
}

TEST_F(BayerApi, FormatsAndRefusals) {
    for (int32_t order : kOrders) {
        EXPECT_EQ(DefaultCompressed(h, order, 64, 32), ZEPHLANE_FORMAT_COMP_12_BAYER);
        ZephlaneFrameTypeEx in = Ex(64, 32, order, 1), c = Ex(0, 0, ZEPHLANE_FORMAT_ANY);
        uint32_t hs = 0;
        int32_t ms = 0;
        EXPECT_EQ(zephlane_compress_query(h, AsType(in), AsType(c), &hs, &ms), ZEPHLANE_FLIP_NOT_SUPPORTED);
        ZephlaneFrameType odd{63, 32, order}, any = ZephlaneFrameTypeAny();
        EXPECT_LT(zephlane_compress_begin(h, &odd, &any, nullptr, nullptr, nullptr), 0) << "odd width";
        ZephlaneFrameType oddRows{64, 31, order};
        any = ZephlaneFrameTypeAny();
        EXPECT_LT(zephlane_compress_begin(h, &oddRows, &any, nullptr, nullptr, nullptr), 0) << "odd height";
    }
    // A stream decodes to GBRG by default.
    HostPlanes src(1, MinPitch(16), 8);
    Stream s;
    ASSERT_TRUE(Encode(h, Ex(16, 8, ZEPHLANE_FORMAT_BAYER_12_PACKED_BGGR), ZEPHLANE_FORMAT_ANY, src.planes, s));
    ZephlaneFrameType out = ZephlaneFrameTypeAny();
    ASSERT_EQ(zephlane_decompress_query(h, s.header.data(), int32_t(s.header.size()), &out, nullptr), 0);
    EXPECT_EQ(out.format, ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG);
}

} // namespace
