/*
 * Sends float pictures through the public encode and decode calls and checks that what returns is
 * exactly the quantised input. Quantise and Dequantise restate the expected arithmetic, so the
 * wanted value of each component is computed from the source picture and not from the stream. The
 * first test covers each pairing of host and compressed format with both row directions, two
 * widths and two destination layouts. The second checks the default compressed formats and that
 * formats with and without alpha can't be mixed.
 */
#include <cmath>

#include "imgproc/GbrR210FloatBayerApi.h"

using namespace zltest;
using namespace zlhosts;

namespace {

using FloatApi = ApiTest;

// Limits v to 0..1 and truncates, it does not round: 0.5 at 10 bits is 511.5 and gives 511. Values
// from 1.0 up, infinity included, give the maximum code.
uint32_t Quantise(float v, int bits) {
    const float c = v < 1.0f ? v : 1.0f;
    // Testing for c > 0 first sends negative values and -infinity to 0; converting them to an
    // unsigned integer directly would be undefined behaviour.
    return c > 0.0f ? uint32_t(c * float((1 << bits) - 1)) : 0u;
}

// Multiplies by the reciprocal instead of dividing. The two can differ in the last bit, and the
// test compares bits, so the form of this expression matters.
float Dequantise(uint32_t q, int bits) { return float(q) * (1.0f / float((1 << bits) - 1)); }

// Every float route, top-down and bottom-up, at widths 8k + 2 and 8k + 4 with
// rows at the minimum pitch: each component comes back as its quantised
// value; without alpha the fourth value is 1.0. No NaN in the input.
TEST_F(FloatApi, EveryRouteRoundTripsThroughTheQuantiser) {
    struct Route {
        int32_t host, comp;
        int bits;
    };
    const Route kRoutes[] = {
        {ZEPHLANE_FORMAT_BGRX_32F, ZEPHLANE_FORMAT_COMP_10_RGB, 10},
        {ZEPHLANE_FORMAT_BGRX_32F, ZEPHLANE_FORMAT_COMP_12_RGB, 12},
        {ZEPHLANE_FORMAT_BGRX_32F, ZEPHLANE_FORMAT_COMP_14_RGB, 14},
        {ZEPHLANE_FORMAT_BGRA_32F, ZEPHLANE_FORMAT_COMP_10_RGBA, 10},
        {ZEPHLANE_FORMAT_BGRA_32F, ZEPHLANE_FORMAT_COMP_12_RGBA, 12},
        {ZEPHLANE_FORMAT_BGRA_32F, ZEPHLANE_FORMAT_COMP_14_RGBA, 14},
    };
    // The generator picks from this list with Below(8), so that number has to change along with
    // the list.
    const float kEdgeValues[] = {0.0f, -0.0f, 1.0f, 1.5f, INFINITY, -INFINITY, -0.25f, 1e-30f};
    for (const Route& r : kRoutes)
        for (int32_t w : {18, 20})
            for (uint32_t flip : {0u, 1u}) {
                const int32_t hgt = 30;
                const bool alpha = r.host == ZEPHLANE_FORMAT_BGRA_32F;
                SCOPED_TRACE(testing::Message() << zephlane_get_string(1, r.host) << " -> "
                                                << zephlane_get_string(1, r.comp) << " width " << w << " flip " << flip);
                ASSERT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 2), 0);
                HostPlanes src(1, 16 * w, hgt);
                // The seed leaves out flip, so both row directions are tested with the same
                // picture.
                Rng rng(uint64_t(r.comp * 7 + w));
                for (int32_t y = 0; y < hgt; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        auto* px = reinterpret_cast<float*>(src.Row(0, y) + 16 * x);
                        // About one component in 16 is an edge value. The rest is a smooth wave
                        // between 0.05 and 0.95 with noise below 0.001 on top.
                        for (int c = 0; c < 4; ++c)
                            px[c] = rng.Below(16) == 0
                                        ? kEdgeValues[rng.Below(8)]
                                        : float(0.5 + 0.45 * std::sin(0.2 * x + c) * std::cos(0.1 * y)) +
                                              float(rng.Below(64)) / 65536.0f;
                    }
                // Kept to prove that encoding does not write to the caller's picture.
                const auto before = src.Bytes();
                Stream s;
                ASSERT_TRUE(Encode(h, Ex(w, hgt, r.host, flip), r.comp, src.planes, s));
                EXPECT_EQ(src.Bytes(), before);
                for (int32_t extra : {-1, 20}) {
                    HostPlanes dst(1, 16 * w, hgt, extra);
                    // Width and height are passed as 0, so the size has to come from the stream.
                    // The flip flag is the same as for encoding, which cancels out, so row y is
                    // compared with row y below.
                    ASSERT_TRUE(Decode(h, s, Ex(0, 0, r.host, flip), dst.planes));
                    for (int32_t y = 0; y < hgt; ++y)
                        for (int32_t x = 0; x < w; ++x) {
                            const auto* in = reinterpret_cast<const float*>(src.Row(0, y) + 16 * x);
                            const auto* out = reinterpret_cast<const float*>(dst.Row(0, y) + 16 * x);
                            for (int c = 0; c < 4; ++c) {
                                const float want = c == 3 && !alpha ? 1.0f : Dequantise(Quantise(in[c], r.bits), r.bits);
                                // A comparison of bytes is stricter than ==: -0.0 in the source
                                // must come back as +0.0, a difference == would not see.
                                ASSERT_EQ(std::memcmp(&out[c], &want, 4), 0)
                                    << "x " << x << " y " << y << " component " << c << ": " << out[c] << " vs " << want;
                            }
                        }
                    EXPECT_TRUE(dst.GuardsIntact());
                }
            }
}

TEST_F(FloatApi, DefaultsAndNoCrossRoutes) {
    EXPECT_EQ(DefaultCompressed(h, ZEPHLANE_FORMAT_BGRX_32F, 64, 32), ZEPHLANE_FORMAT_COMP_10_RGB);
    EXPECT_EQ(DefaultCompressed(h, ZEPHLANE_FORMAT_BGRA_32F, 64, 32), ZEPHLANE_FORMAT_COMP_10_RGBA);
    uint32_t hs = 0;
    int32_t ms = 0;
    // Host without alpha and stream with alpha must be refused, and so must the reverse below.
    // Both bit depths work when the alpha matches, as the test above shows, so the depth is not
    // the cause.
    ZephlaneFrameType x{64, 32, ZEPHLANE_FORMAT_BGRX_32F}, xa{0, 0, ZEPHLANE_FORMAT_COMP_12_RGBA};
    EXPECT_LT(zephlane_compress_query(h, &x, &xa, &hs, &ms), 0);
    ZephlaneFrameType a{64, 32, ZEPHLANE_FORMAT_BGRA_32F}, ar{0, 0, ZEPHLANE_FORMAT_COMP_14_RGB};
    EXPECT_LT(zephlane_compress_query(h, &a, &ar, &hs, &ms), 0);
}

} // namespace
