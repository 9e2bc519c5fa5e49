/*
 * Checks the table that maps a pair of formats to its processing objects, and the engine queries
 * answered alongside it. Each test builds its own engine with both format groups enabled, then
 * either walks all entries or looks up single pairs. A key holds source and destination, and
 * kFormatAny as destination marks the default route of the source. Settings changed on an engine
 * stay in force until they are set again, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/FormatIdentity.h"

using namespace zl;

TEST(RouteTable, Counts) {
    Zephlane z(true, true);
    EXPECT_EQ(z.RouteCount(), 391u);
    int encode = 0, decode = 0, any = 0;
    for (const auto& [key, e] : z.Routes().Entries()) {
        // Default routes also have a kind, so they must be picked out before the kind is looked
        // at. The three counts add up to the total: 156 + 156 + 79 = 391.
        if (key.second == kFormatAny)
            ++any;
        else if (e.kind == ROUTE_ENCODE)
            ++encode;
        else
            ++decode;
    }
    EXPECT_EQ(encode, 156);
    EXPECT_EQ(decode, 156);
    EXPECT_EQ(any, 79);

    z.SetEnable8BitFormats(false);
    // 217 routes stay without the 8-bit group and 174 without the high bit depth group. They sum
    // to 391 and none are left with both off, so each route belongs to exactly one group.
    EXPECT_EQ(z.RouteCount(), 217u);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_BGRA, kFormatAny), nullptr);
    // The 8-bit group has to be back on first, or the next count would be 0 instead of 174.
    z.SetEnable8BitFormats(true);
    z.SetEnableHighBitDepthFormats(false);
    EXPECT_EQ(z.RouteCount(), 174u);
    z.SetEnable8BitFormats(false);
    EXPECT_EQ(z.RouteCount(), 0u);
}

TEST(RouteTable, EveryRouteCodesItsFormatsPlaneSet) {
    Zephlane z(true, true);
    struct Set {
        int bits, planes, hsub, vsub;
    };
    // Gives the planes expected for a stream format: 105 has 8 bits and three planes, with chroma
    // halved in both directions. An id not listed yields zeros, which fail the comparisons below,
    // so a new stream format needs a row here.
    auto expect = [](int32_t comp) -> Set {
        switch (comp) {
        case 101: case 103: return {8, 3, 1, 1};
        case 102: case 106: return {8, 4, 1, 1};
        case 104: return {8, 3, 2, 1};
        case 105: return {8, 3, 2, 2};
        case 107: return {8, 1, 1, 1};
        case 108: return {10, 3, 2, 1};
        case 109: case 118: return {10, 3, 1, 1};
        case 110: return {10, 4, 1, 1};
        case 111: return {12, 3, 1, 1};
        case 112: return {12, 4, 1, 1};
        case 113: return {14, 3, 1, 1};
        case 114: return {14, 4, 1, 1};
        case 115: return {10, 1, 1, 1};
        case 123: return {10, 3, 2, 2};
        case 122: return {12, 3, 2, 2};
        default: return {0, 0, 0, 0};
        }
    };
    for (const auto& [key, e] : z.Routes().Entries()) {
        // The stream format is the destination when encoding and the source when decoding. A
        // default encode route has kFormatAny as destination, so its stream format comes from
        // DefaultCounterpart.
        const int32_t comp = e.kind == ROUTE_ENCODE ? (key.second == kFormatAny ? DefaultCounterpart(key.first)
                                                                                  : key.second)
                                                    : key.first;
        const Set s = expect(comp);
        SCOPED_TRACE(testing::Message() << key.first << "," << key.second);
        ASSERT_NE(e.frontend, nullptr);
        EXPECT_EQ(e.backend->BitDepth(), s.bits);
        EXPECT_EQ(e.backend->PlaneCount(), s.planes);
        EXPECT_EQ(e.backend->SubsamplingX(), s.hsub);
        EXPECT_EQ(e.backend->SubsamplingY(), s.vsub);
        // A converter stands between the frontend and the coded planes, so the coded side is its
        // destination when encoding and its source when decoding. Without one, the frontend's own
        // backend is coded directly.
        if (e.converter)
            EXPECT_EQ(e.backend, e.kind == ROUTE_ENCODE ? e.converter->dstBackend : e.converter->srcBackend);
        else
            EXPECT_EQ(e.backend, e.frontend->activeBackend);
        // the mirror uses the same frontend
        if (key.second != kFormatAny) {
            // The mirror is found by swapping the key. Default routes are left out, since the swap
            // would put kFormatAny in the source's place.
            const RouteEntry* m = z.FindRoute(key.second, key.first);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->frontend, e.frontend);
            // Only the presence of a converter is compared, as each direction may use a different
            // one.
            EXPECT_EQ(m->converter == nullptr, e.converter == nullptr);
        }
    }
}

// The identity rows say the same as the processing objects: a compressed
// format's bit depth and alpha are those of the planes its routes code, and
// every host and stream format has its default route.
TEST(RouteTable, FormatIdentitiesMatchTheRoutes) {
    Zephlane z(true, true);
    for (const auto& [key, e] : z.Routes().Entries()) {
        const int32_t comp = e.kind == ROUTE_ENCODE ? (key.second == kFormatAny ? DefaultCounterpart(key.first)
                                                                                  : key.second)
                                                    : key.first;
        const FormatIdentity* f = FindFormat(comp);
        SCOPED_TRACE(testing::Message() << key.first << "," << key.second);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind, FormatKind::Stream);
        EXPECT_EQ(f->bits, e.backend->BitDepth());
        // Alpha is always a fourth plane here, so the plane count alone decides it.
        EXPECT_EQ(f->alpha, e.backend->PlaneCount() == 4);
    }
    int hosts = 0, streams = 0;
    for (const FormatIdentity& f : FormatIdentities()) {
        // Identities of other kinds are passed over, as this test demands a default route just for
        // hosts and streams.
        if (f.kind != FormatKind::Host && f.kind != FormatKind::Stream)
            continue;
        SCOPED_TRACE(f.id);
        (f.kind == FormatKind::Host ? hosts : streams) += 1;
        EXPECT_NE(z.FindRoute(f.id, kFormatAny), nullptr);
        EXPECT_EQ(z.FormatHasAlpha(f.id), f.alpha);
        EXPECT_STREQ(FormatName(f.id), f.name);
    }
    // 61 hosts and 18 streams make 79, the number of default routes found in the Counts test.
    EXPECT_EQ(hosts, 61);
    EXPECT_EQ(streams, 18);
}

TEST(RouteTable, DefaultsMatricesAndMasks) {
    Zephlane z(true, true);
    // Two routes are the same if they share frontend, converter and kind. A missing route makes
    // the result false, even if both are missing.
    auto same = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
        const RouteEntry* x = z.FindRoute(a, b);
        const RouteEntry* y = z.FindRoute(c, d);
        return x && y && x->frontend == y->frontend && x->converter == y->converter && x->kind == y->kind;
    };
    EXPECT_TRUE(same(ZEPHLANE_FORMAT_BGRX, kFormatAny, ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_RGB));
    EXPECT_TRUE(same(ZEPHLANE_FORMAT_COMP_YUV420, kFormatAny, ZEPHLANE_FORMAT_COMP_YUV420, ZEPHLANE_FORMAT_YV12));
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_COMP_YUV420, kFormatAny)->kind, ROUTE_DECODE);
    EXPECT_TRUE(same(ZEPHLANE_FORMAT_B64A, kFormatAny, ZEPHLANE_FORMAT_B64A, ZEPHLANE_FORMAT_COMP_10_RGBA));

    const RouteEntry* r = z.FindRoute(ZEPHLANE_FORMAT_COMP_YUV420, ZEPHLANE_FORMAT_BGRX);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->converter, nullptr);
    // The stream halves chroma vertically but the frontend works on full height, so the converter
    // has to bridge the two.
    EXPECT_EQ(r->backend->SubsamplingY(), 2);
    EXPECT_EQ(r->frontend->activeBackend->SubsamplingY(), 1);
    // The pointer is compared after two rebuilds. Other arguments must select another frontend,
    // and the first ones must bring back the same object, so frontends have to outlive
    // BuildRoutes.
    const ImgProcFrontend* limited709 = r->frontend;
    z.BuildRoutes(1, true);
    EXPECT_NE(z.FindRoute(ZEPHLANE_FORMAT_COMP_YUV420, ZEPHLANE_FORMAT_BGRX)->frontend, limited709);
    z.BuildRoutes(0, false);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_COMP_YUV420, ZEPHLANE_FORMAT_BGRX)->frontend, limited709);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_YUY2, ZEPHLANE_FORMAT_COMP_YUV400)->converter, nullptr);
    int gbrp16 = 0;
    // 109, 111 and 113 are the 10, 12 and 14-bit RGB streams. A 16-bit planar host reaches all
    // three, while the 10-bit one has no route to 12 bits.
    for (int32_t c : {109, 111, 113})
        gbrp16 += z.FindRoute(ZEPHLANE_FORMAT_GBRP_16, c) != nullptr;
    EXPECT_EQ(gbrp16, 3);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_GBRP_10, 111), nullptr);

    GlobalCodecSettings s;
    s.DecompSettings_YUV400 = 25;
    // This setting removes single decode routes: YV24 and V308 lose theirs while the other hosts
    // tested keep them. Encoding from YV24 still works, so only the decode direction is affected.
    z.SetGlobalSettings(s);
    EXPECT_NE(z.FindRoute(ZEPHLANE_FORMAT_COMP_YUV400, ZEPHLANE_FORMAT_BGRX), nullptr);
    EXPECT_NE(z.FindRoute(ZEPHLANE_FORMAT_COMP_YUV400, ZEPHLANE_FORMAT_YUY2), nullptr);
    EXPECT_NE(z.FindRoute(ZEPHLANE_FORMAT_COMP_YUV400, ZEPHLANE_FORMAT_I420), nullptr);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_COMP_YUV400, ZEPHLANE_FORMAT_YV24), nullptr);
    EXPECT_EQ(z.FindRoute(ZEPHLANE_FORMAT_COMP_YUV400, ZEPHLANE_FORMAT_V308), nullptr);
    EXPECT_NE(z.FindRoute(ZEPHLANE_FORMAT_COMP_YUV400, ZEPHLANE_FORMAT_Y8), nullptr);
    EXPECT_NE(z.FindRoute(ZEPHLANE_FORMAT_YV24, ZEPHLANE_FORMAT_COMP_YUV400), nullptr);
}

TEST(RouteTable, Queries) {
    Zephlane z(true, true);
    EXPECT_TRUE(z.IsRouteSupported(ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_YUV420, 1920, 1080));
    // 4:2:0 halves the width, so an odd one is refused.
    EXPECT_FALSE(z.IsRouteSupported(ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_YUV420, 1921, 1080));
    EXPECT_FALSE(z.IsRouteSupported(ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_RGB, 3, 100));
    // Full-resolution planes allow an odd width. The refusal just above is about the small width
    // of 3.
    EXPECT_TRUE(z.IsRouteSupported(ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_RGB, 5, 4));
    // The query is about encoding, so a stream format as source is refused although the decode
    // route exists.
    EXPECT_FALSE(z.IsRouteSupported(ZEPHLANE_FORMAT_COMP_RGB, ZEPHLANE_FORMAT_BGRX, 64, 64));
    EXPECT_FALSE(z.IsRouteSupported(-1, kFormatAny, 64, 64));
    // A YUY2 host shares chroma between two pixels of a row, so the width must be even while the
    // height may be odd.
    EXPECT_TRUE(z.IsRouteSupported(ZEPHLANE_FORMAT_YUY2, ZEPHLANE_FORMAT_COMP_YUV400, 6, 5));
    EXPECT_FALSE(z.IsRouteSupported(ZEPHLANE_FORMAT_YUY2, ZEPHLANE_FORMAT_COMP_YUV400, 5, 5));
    EncodeState e;
    e.Interlaced = 1;
    z.SetEncodeState(e);
    // Interlaced frames are coded as two fields. 1080 lines give fields of 540, but 1082 give 541,
    // which 4:2:0 can't halve.
    EXPECT_TRUE(z.IsRouteSupported(ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_YUV420, 1920, 1080));
    EXPECT_FALSE(z.IsRouteSupported(ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_YUV420, 1920, 1082));
    // Starts from defaults again so that the interlaced rule doesn't carry over into the colour
    // space checks.
    e = EncodeState{};
    e.InputColorSpace = 1;
    z.SetEncodeState(e);
    EXPECT_TRUE(z.IsRouteSupported(ZEPHLANE_FORMAT_RGB, kFormatAny, 64, 64));
    EXPECT_FALSE(z.IsRouteSupported(ZEPHLANE_FORMAT_BGRA, kFormatAny, 64, 64));
    EXPECT_FALSE(z.IsRouteSupported(ZEPHLANE_FORMAT_B48R, kFormatAny, 64, 64));
    z.SetEncodeState(EncodeState{});

    // The bound is a fixed 262144 bytes plus the raw planes: three of 2592000 bytes each, 8038144
    // in total.
    EXPECT_EQ(z.GetMaxFrameSize(ZEPHLANE_FORMAT_R210, 1920, 1080, ZEPHLANE_FORMAT_COMP_10_RGB),
              262144 + 3 * (1920 * 1080 * 10 / 8));
    // Plane sizes round up to whole 4 bytes. 5x4 at 10 bits is 25 bytes and becomes 28, and 5x5 is
    // 31.25 and becomes 32.
    EXPECT_EQ(z.GetMaxFrameSize(ZEPHLANE_FORMAT_Y16_10, 5, 4, ZEPHLANE_FORMAT_COMP_10_YUV400), 262144 + 28);
    EXPECT_EQ(z.GetMaxFrameSize(ZEPHLANE_FORMAT_Y16_10, 5, 5, ZEPHLANE_FORMAT_COMP_10_YUV400), 262144 + 32);
    EXPECT_EQ(z.GetMaxFrameSize(ZEPHLANE_FORMAT_COMP_RGB, 1920, 1080, ZEPHLANE_FORMAT_BGRX), 0);
    // a frame too large for 32-bit sizes is refused
    EXPECT_EQ(z.GetMaxFrameSize(ZEPHLANE_FORMAT_B64A, 30000, 30000, ZEPHLANE_FORMAT_COMP_14_RGBA), 0);
    // very many blocks: the bound grows with them
    const int32_t tall = z.GetMaxFrameSize(ZEPHLANE_FORMAT_BGRX, 4, 4000000, ZEPHLANE_FORMAT_COMP_RGB);
    // The samples take 48000000 bytes and the blocks add 142857 * 24 = 3428568. The fixed 262144
    // alone would fall short of that, so the bound must include a part for each block.
    EXPECT_GE(int64_t(tall), int64_t(3) * 4 * 4000000 + (4000000 / 28) * 3 * 8);

    for (int32_t f : {ZEPHLANE_FORMAT_B64A, ZEPHLANE_FORMAT_B64X, ZEPHLANE_FORMAT_RGBA64, ZEPHLANE_FORMAT_BGRX64,
                      ZEPHLANE_FORMAT_COMP_10_RGBA, ZEPHLANE_FORMAT_COMP_14_RGBA})
        EXPECT_TRUE(z.FormatSupports16UMax32768(f, nullptr)) << f;
    for (int32_t f : {ZEPHLANE_FORMAT_COMP_10_RGB, ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_B48R})
        EXPECT_FALSE(z.FormatSupports16UMax32768(f, nullptr)) << f;
    bool unknown = false;
    // An unknown format returns false like one without support, and only the flag tells them
    // apart. Callers that don't need it pass nullptr, as above.
    EXPECT_FALSE(z.FormatSupportsFlip(200, &unknown));
    EXPECT_TRUE(unknown);
    for (int32_t f : {ZEPHLANE_FORMAT_BGRA, ZEPHLANE_FORMAT_AYUV, ZEPHLANE_FORMAT_GBRAP_10, ZEPHLANE_FORMAT_B64A,
                      ZEPHLANE_FORMAT_BGRA_32F, ZEPHLANE_FORMAT_COMP_RGBA, ZEPHLANE_FORMAT_COMP_YUV444A,
                      ZEPHLANE_FORMAT_COMP_14_RGBA})
        EXPECT_TRUE(z.FormatHasAlpha(f)) << f;
    for (int32_t f : {ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_V210, ZEPHLANE_FORMAT_COMP_RGB})
        EXPECT_FALSE(z.FormatHasAlpha(f)) << f;
    StreamHeader hdr;
    hdr.format = ZEPHLANE_FORMAT_COMP_YUV420;
    EXPECT_EQ(z.DefaultOutputFormat(hdr), ZEPHLANE_FORMAT_YV12);
    hdr.format = ZEPHLANE_FORMAT_COMP_12_BAYER;
    EXPECT_EQ(z.DefaultOutputFormat(hdr), ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG);
}

TEST(Engine, EncodeStateClamps) {
    Zephlane z(true, true);
    EncodeState e;
    e.CompMethod = 7;
    e.ColorMatrix = 3;
    e.CoderMode = 5;
    z.SetEncodeState(e);
    // Values above the range come back as the highest allowed: 7 as 4, 3 as 2 and 5 as 2.
    EXPECT_EQ(z.GetEncodeState().CompMethod, 4);
    EXPECT_EQ(z.GetEncodeState().ColorMatrix, 2);
    EXPECT_EQ(z.GetEncodeState().CoderMode, 2);
    e.CompMethod = -1;
    e.ColorMatrix = 0;
    e.CoderMode = 1;
    z.SetEncodeState(e);
    // A CompMethod of -1 reads back as 4 and a ColorMatrix of 0 as 2, the same values as before
    // this call. CoderMode 1 is in range and replaces the earlier 2.
    EXPECT_EQ(z.GetEncodeState().CompMethod, 4);
    EXPECT_EQ(z.GetEncodeState().ColorMatrix, 2);
    EXPECT_EQ(z.GetEncodeState().CoderMode, 1);
    e.CompMethod = 0;
    z.SetEncodeState(e);
    // 0 is a valid CompMethod, unlike -1, and is stored as it is.
    EXPECT_EQ(z.GetEncodeState().CompMethod, 0);
}
