/*
 * Sends whole planar 16-bit-sample RGB frames, with and without alpha, through the library's
 * encode and decode calls and checks what comes back. AllRoutes lists the pairs of host and
 * compressed format, Fill paints a source frame for a pair, and the round-trip test encodes it
 * once, decodes the stream twice and compares each sample with a value worked out from the source.
 * The second test uses the same handle h to check the default compressed formats and which
 * requests are turned down.
 */
#include <algorithm>
#include <cmath>

#include "imgproc/GbrR210FloatBayerApi.h"

using namespace zltest;
using namespace zlhosts;

namespace {

using GbrApi = ApiTest;

struct GbrRoute {
    int32_t host, comp;
    int hostBits, codedBits;
    bool alpha;
};

// Relies on the host format codes being consecutive in the order 10, 12, 14, 16 bits, since it
// adds n to the first one. The bound b <= n keeps the coded depth from exceeding the host depth,
// which gives 1 + 2 + 3 + 3 = 9 pairs, doubled to 18 by alpha.
std::vector<GbrRoute> AllRoutes() {
    std::vector<GbrRoute> out;
    const int32_t rgb[3] = {ZEPHLANE_FORMAT_COMP_10_RGB, ZEPHLANE_FORMAT_COMP_12_RGB, ZEPHLANE_FORMAT_COMP_14_RGB};
    const int32_t rgba[3] = {ZEPHLANE_FORMAT_COMP_10_RGBA, ZEPHLANE_FORMAT_COMP_12_RGBA, ZEPHLANE_FORMAT_COMP_14_RGBA};
    for (int n = 0; n < 4; ++n)
        for (int b = 0; b < 3 && b <= n; ++b) {
            out.push_back({ZEPHLANE_FORMAT_GBRP_10 + n, rgb[b], 10 + 2 * n, 10 + 2 * b, false});
            out.push_back({ZEPHLANE_FORMAT_GBRAP_10 + n, rgba[b], 10 + 2 * n, 10 + 2 * b, true});
        }
    return out;
}

// Smooth planes with noise (so blocks code) over the host range.
void Fill(HostPlanes& f, int planes, int32_t width, int bits, uint64_t seed) {
    Rng rng(seed);
    const uint32_t max = (1u << bits) - 1;
    for (int p = 0; p < planes; ++p)
        for (int32_t y = 0; y < f.Rows(); ++y) {
            auto* row = reinterpret_cast<uint16_t*>(f.Row(p, y));
            for (int32_t x = 0; x < width; ++x) {
                const double s = 0.5 + 0.4 * std::sin(0.11 * x + p) * std::cos(0.07 * y);
                // s stays between 0.1 and 0.9, so at 10 bits the sum is at most 920 + 15 = 935 and
                // samples stay in range, which the expected values in the round trip depend on.
                const uint32_t v = uint32_t(s * max) + rng.Below(1u << (bits - 6));
                row[x] = uint16_t(std::min(v, max));
            }
        }
}

// Every route, at widths 8k + 2 and 8k + 4 with rows at the minimum pitch,
// one and several threads: the caller's planes are only read, and decoding
// gives every sample back exactly at equal depths and with its low bits
// replicated from its top bits when the host is deeper.
TEST_F(GbrApi, EveryRouteRoundTrips) {
    struct Size {
        int32_t w, h;
    };
    for (const GbrRoute& r : AllRoutes())
        for (const Size sz : {Size{34, 30}, Size{36, 60}})
            for (int threads : {1, 3}) {
                SCOPED_TRACE(testing::Message() << zephlane_get_string(1, r.host) << " -> "
                                                << zephlane_get_string(1, r.comp) << " " << sz.w << "x" << sz.h
                                                << " threads " << threads);
                ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, threads), 0);
                const int planes = r.alpha ? 4 : 3;
                HostPlanes src(planes, 2 * sz.w, sz.h);
                Fill(src, planes, sz.w, r.hostBits, uint64_t(r.host * 100 + r.comp + sz.w));
                const auto before = src.Bytes();
                Stream s;
                ASSERT_TRUE(Encode(h, Ex(sz.w, sz.h, r.host), r.comp, src.planes, s));
                EXPECT_EQ(src.Bytes(), before) << "encoding changed the caller's frame";

                const int s_ = r.hostBits - r.codedBits;
                // The coded sample is v >> s_; widening shifts it back and fills the low bits from
                // its top. From 16 to 10 bits, 0x1234 becomes 0x1200 | 4 = 0x1204. At equal depths
                // s_ is 0 and v >> codedBits is 0 for an in-range v, so v is expected unchanged.
                auto expect = [&](uint16_t v) { return uint16_t((v >> s_ << s_) | (v >> r.codedBits)); };
                for (int32_t extra : {-1, 6}) {
                    HostPlanes dst(planes, 2 * sz.w, sz.h, extra);
                    int32_t fmt = 0;
                    ASSERT_TRUE(Decode(h, s, Ex(0, 0, r.host), dst.planes, &fmt));
                    EXPECT_EQ(fmt, r.comp);
                    for (int p = 0; p < planes; ++p)
                        for (int32_t y = 0; y < sz.h; ++y)
                            for (int32_t x = 0; x < sz.w; ++x)
                                ASSERT_EQ(reinterpret_cast<uint16_t*>(dst.Row(p, y))[x],
                                          expect(reinterpret_cast<uint16_t*>(src.Row(p, y))[x]))
                                    << "plane " << p << " x " << x << " y " << y;
                    EXPECT_TRUE(dst.GuardsIntact());
                }
            }
}

TEST_F(GbrApi, DefaultsAndRefusals) {
    EXPECT_EQ(DefaultCompressed(h, ZEPHLANE_FORMAT_GBRP_10, 64, 32), ZEPHLANE_FORMAT_COMP_10_RGB);
    EXPECT_EQ(DefaultCompressed(h, ZEPHLANE_FORMAT_GBRP_12, 64, 32), ZEPHLANE_FORMAT_COMP_12_RGB);
    EXPECT_EQ(DefaultCompressed(h, ZEPHLANE_FORMAT_GBRP_14, 64, 32), ZEPHLANE_FORMAT_COMP_14_RGB);
    // A 16-bit host has no compressed format of its own depth and defaults to 10 bits, although it
    // also has routes to 12 and 14.
    EXPECT_EQ(DefaultCompressed(h, ZEPHLANE_FORMAT_GBRP_16, 64, 32), ZEPHLANE_FORMAT_COMP_10_RGB);
    EXPECT_EQ(DefaultCompressed(h, ZEPHLANE_FORMAT_GBRAP_10, 64, 32), ZEPHLANE_FORMAT_COMP_10_RGBA);
    EXPECT_EQ(DefaultCompressed(h, ZEPHLANE_FORMAT_GBRAP_12, 64, 32), ZEPHLANE_FORMAT_COMP_12_RGBA);
    EXPECT_EQ(DefaultCompressed(h, ZEPHLANE_FORMAT_GBRAP_14, 64, 32), ZEPHLANE_FORMAT_COMP_14_RGBA);
    EXPECT_EQ(DefaultCompressed(h, ZEPHLANE_FORMAT_GBRAP_16, 64, 32), ZEPHLANE_FORMAT_COMP_10_RGBA);

    // Returns just the status: negative for a refusal, 0 for a route that exists. The two output
    // sizes are ignored.
    auto query = [&](const ZephlaneFrameTypeEx& in, int32_t comp) {
        ZephlaneFrameTypeEx c = Ex(0, 0, comp);
        uint32_t hs = 0;
        int32_t ms = 0;
        return zephlane_compress_query(h, AsType(in), AsType(c), &hs, &ms);
    };
    // No route to a deeper coded format, across alpha, or bottom-up.
    EXPECT_LT(query(Ex(64, 32, ZEPHLANE_FORMAT_GBRP_10), ZEPHLANE_FORMAT_COMP_12_RGB), 0);
    EXPECT_LT(query(Ex(64, 32, ZEPHLANE_FORMAT_GBRP_12), ZEPHLANE_FORMAT_COMP_14_RGB), 0);
    EXPECT_LT(query(Ex(64, 32, ZEPHLANE_FORMAT_GBRP_16), ZEPHLANE_FORMAT_COMP_10_RGBA), 0);
    EXPECT_LT(query(Ex(64, 32, ZEPHLANE_FORMAT_GBRAP_16), ZEPHLANE_FORMAT_COMP_10_RGB), 0);
    EXPECT_EQ(query(Ex(64, 32, ZEPHLANE_FORMAT_GBRP_16, 1), ZEPHLANE_FORMAT_COMP_10_RGB),
              ZEPHLANE_FLIP_NOT_SUPPORTED);
    // The same host at 14 bits is accepted, which shows that the refusals above come from the
    // particular request.
    EXPECT_EQ(query(Ex(64, 32, ZEPHLANE_FORMAT_GBRP_16), ZEPHLANE_FORMAT_COMP_14_RGB), 0);

    // Odd plane pointers are refused before any row is touched.
    Stream s;
    HostPlanes src(3, 2 * 64, 32);
    ASSERT_TRUE(Encode(h, Ex(64, 32, ZEPHLANE_FORMAT_GBRP_12), ZEPHLANE_FORMAT_COMP_12_RGB, src.planes, s));
    ZephlanePlanes odd = src.planes;
    odd.plane[1].data = static_cast<uint8_t*>(odd.plane[1].data) + 1;
    // Taking 2 off the size keeps the range that now starts one byte later inside the plane's own
    // memory.
    odd.plane[1].size -= 2;
    EXPECT_LT(zephlane_check_data_format(h, AsType(Ex(64, 32, ZEPHLANE_FORMAT_GBRP_12)), &odd), 0);
}

} // namespace
