/*
 * Builds a Zephlane with both constructor flags on and checks its route table for the R210/R10K,
 * 32-bit float, planar GBR and packed Bayer hosts. Each listed pair is looked up in both
 * directions and must reach one shared frontend of the expected class. A walk over the whole table
 * then counts the entries of these hosts, so a route added beyond the listed ones shows up as
 * well. Default lookups, pairs that must be absent and the high-bit-depth switch follow. The
 * switch comes last because it changes the instance that the other checks read.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "imgproc/TImgProcFrontendFloat4.h"
#include "imgproc/TImgProcFrontend_Bayer_12_Packed.h"
#include "imgproc/TImgProcFrontend_GBRXP.h"
#include "imgproc/TImgProcFrontend_R210_R10K.h"
#include "zephlane.h"

namespace {

using namespace zl;

template <typename F>
bool Is(const RouteEntry* e) {
    // A missing route gives false instead of a null access. Every template instantiation is a type
    // of its own, so the cast also tells apart frontends that differ only in a depth or flag
    // argument.
    return e && dynamic_cast<const F*>(e->frontend) != nullptr;
}

// The encode route (host, comp) and its decode mirror go through a frontend
// of class F without a converter and code F's active plane set.
template <typename F>
void ExpectRoute(const Zephlane& z, int32_t host, int32_t comp) {
    SCOPED_TRACE(testing::Message() << host << " <-> " << comp);
    const RouteEntry* enc = z.FindRoute(host, comp);
    const RouteEntry* dec = z.FindRoute(comp, host);
    // A fatal failure leaves only this helper. That protects the dereferences below, while the
    // test still goes on to the next pair.
    ASSERT_TRUE(Is<F>(enc));
    ASSERT_TRUE(Is<F>(dec));
    EXPECT_EQ(enc->kind, ROUTE_ENCODE);
    EXPECT_EQ(dec->kind, ROUTE_DECODE);
    // Compares pointers, not classes: both directions must use the same frontend object.
    EXPECT_EQ(enc->frontend, dec->frontend);
    EXPECT_EQ(enc->converter, nullptr);
    EXPECT_EQ(dec->converter, nullptr);
    EXPECT_EQ(enc->backend, enc->frontend->activeBackend);
    EXPECT_EQ(dec->backend, enc->frontend->activeBackend);
}

TEST(GbrR210FloatBayerRoutes, EveryRouteAndDefault) {
    Zephlane z(true, true);
    // Counts the entire table, so adding or removing a route of an unrelated format changes this
    // number too.
    EXPECT_EQ(z.RouteCount(), 391u);

    ExpectRoute<TImgProcFrontend_R210_R10K<false, false>>(z, ZEPHLANE_FORMAT_R210, ZEPHLANE_FORMAT_COMP_10_RGB);
    ExpectRoute<TImgProcFrontend_R210_R10K<true, false>>(z, ZEPHLANE_FORMAT_R10K, ZEPHLANE_FORMAT_COMP_10_RGB);
    ExpectRoute<TImgProcFrontend_R210_R10K<false, true>>(z, ZEPHLANE_FORMAT_R210_LE, ZEPHLANE_FORMAT_COMP_10_RGB);
    ExpectRoute<TImgProcFrontend_R210_R10K<true, true>>(z, ZEPHLANE_FORMAT_R10K_LE, ZEPHLANE_FORMAT_COMP_10_RGB);

    ExpectRoute<TImgProcFrontendFloat4<3, 10>>(z, ZEPHLANE_FORMAT_BGRX_32F, ZEPHLANE_FORMAT_COMP_10_RGB);
    ExpectRoute<TImgProcFrontendFloat4<3, 12>>(z, ZEPHLANE_FORMAT_BGRX_32F, ZEPHLANE_FORMAT_COMP_12_RGB);
    ExpectRoute<TImgProcFrontendFloat4<3, 14>>(z, ZEPHLANE_FORMAT_BGRX_32F, ZEPHLANE_FORMAT_COMP_14_RGB);
    ExpectRoute<TImgProcFrontendFloat4<4, 10>>(z, ZEPHLANE_FORMAT_BGRA_32F, ZEPHLANE_FORMAT_COMP_10_RGBA);
    ExpectRoute<TImgProcFrontendFloat4<4, 12>>(z, ZEPHLANE_FORMAT_BGRA_32F, ZEPHLANE_FORMAT_COMP_12_RGBA);
    ExpectRoute<TImgProcFrontendFloat4<4, 14>>(z, ZEPHLANE_FORMAT_BGRA_32F, ZEPHLANE_FORMAT_COMP_14_RGBA);

// Turns bit depths into format values. Host values step by one per two bits and coded values by
// one per bit: hb 16, cb 12 without alpha gives GBRP_10 + 3 and COMP_10_RGB + 2. The sums hold
// only while the enumerators stay in that order.
#define ZL_EXPECT_GBR(hb, cb, a)                                                                                   \
    ExpectRoute<TImgProcFrontend_GBRXP<hb, cb, a>>(                                                               \
        z, (a ? ZEPHLANE_FORMAT_GBRAP_10 : ZEPHLANE_FORMAT_GBRP_10) + (hb - 10) / 2,                                \
        (a ? ZEPHLANE_FORMAT_COMP_10_RGBA : ZEPHLANE_FORMAT_COMP_10_RGB) + (cb - 10));
    ZL_GBRXP_INSTANCES(ZL_EXPECT_GBR)
#undef ZL_EXPECT_GBR

    ExpectRoute<TImgProcFrontend_Bayer_12_Packed<111>>(z, ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG, ZEPHLANE_FORMAT_COMP_12_BAYER);
    ExpectRoute<TImgProcFrontend_Bayer_12_Packed<222>>(z, ZEPHLANE_FORMAT_BAYER_12_PACKED_GRBG, ZEPHLANE_FORMAT_COMP_12_BAYER);
    ExpectRoute<TImgProcFrontend_Bayer_12_Packed<333>>(z, ZEPHLANE_FORMAT_BAYER_12_PACKED_BGGR, ZEPHLANE_FORMAT_COMP_12_BAYER);

    // 31 encode routes of these hosts, each mirrored, and one default copy per host.
    int encode = 0, decode = 0, any = 0;
    for (const auto& [key, e] : z.Routes().Entries()) {
        // Encode entries are keyed (host, coded) and decode entries (coded, host). A default entry
        // is keyed by its source format, whatever its kind.
        const int32_t host = key.second == kFormatAny ? key.first : e.kind == ROUTE_ENCODE ? key.first : key.second;
        // Range tests on enum values: a format inserted between these ends is counted as one of
        // these hosts.
        const bool mine = (host >= ZEPHLANE_FORMAT_R210 && host <= ZEPHLANE_FORMAT_R10K_LE) ||
                          (host >= ZEPHLANE_FORMAT_GBRP_10 && host <= ZEPHLANE_FORMAT_GBRAP_16) ||
                          (host >= ZEPHLANE_FORMAT_BGRA_32F && host <= ZEPHLANE_FORMAT_BAYER_12_PACKED_BGGR);
        if (!mine)
            continue;
        // Tested before the kind, since a default copy carries a kind as well and would otherwise
        // be counted as an ordinary route.
        if (key.second == kFormatAny)
            ++any;
        else
            ++(e.kind == ROUTE_ENCODE ? encode : decode);
    }
    // The 4 R210/R10K, 6 float and 3 Bayer pairs above leave 18 for planar GBR.
    EXPECT_EQ(encode, 31);
    EXPECT_EQ(decode, 31);
    EXPECT_EQ(any, 17);

    // Defaults: the deepest coded format not above the host, but 10 bits for
    // 16-bit and float hosts; Bayer streams decode to GBRG.
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_GBRP_14, kFormatAny)->frontend, z.FindRoute(ZEPHLANE_FORMAT_GBRP_14, ZEPHLANE_FORMAT_COMP_14_RGB)->frontend);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_GBRAP_16, kFormatAny)->frontend, z.FindRoute(ZEPHLANE_FORMAT_GBRAP_16, ZEPHLANE_FORMAT_COMP_10_RGBA)->frontend);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_BGRA_32F, kFormatAny)->frontend, z.FindRoute(ZEPHLANE_FORMAT_BGRA_32F, ZEPHLANE_FORMAT_COMP_10_RGBA)->frontend);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_R10K_LE, kFormatAny)->frontend, z.FindRoute(ZEPHLANE_FORMAT_R10K_LE, ZEPHLANE_FORMAT_COMP_10_RGB)->frontend);
    // Three Bayer hosts share this coded format, so a decode without a named target needs one of
    // them as its default.
    const RouteEntry* bayerAny = z.FindRoute(ZEPHLANE_FORMAT_COMP_12_BAYER, kFormatAny);
    ASSERT_NE(bayerAny, nullptr);
    EXPECT_EQ(bayerAny->kind, ROUTE_DECODE);
    EXPECT_TRUE(Is<TImgProcFrontend_Bayer_12_Packed<111>>(bayerAny));

    // No route crosses alpha or goes deeper than the host.
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_GBRP_10, ZEPHLANE_FORMAT_COMP_12_RGB), nullptr);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_GBRAP_12, ZEPHLANE_FORMAT_COMP_14_RGBA), nullptr);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_GBRP_16, ZEPHLANE_FORMAT_COMP_10_RGBA), nullptr);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_BGRX_32F, ZEPHLANE_FORMAT_COMP_10_RGBA), nullptr);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_R210, ZEPHLANE_FORMAT_COMP_12_RGB), nullptr);

    // All of them belong to the high-bit-depth family.
    z.SetEnableHighBitDepthFormats(false);
    // The lookups below cover an encode route, a default and a decode route, all of which were
    // present before the switch.
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG, ZEPHLANE_FORMAT_COMP_12_BAYER), nullptr);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_GBRP_10, kFormatAny), nullptr);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_COMP_10_RGB, ZEPHLANE_FORMAT_R210), nullptr);
}

} // namespace
