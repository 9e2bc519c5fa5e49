// Host plane geometry of every route's frontend, for every plane index and
// for odd and even sizes.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <set>

#include "api/zephlane.h"
#include "engine/RouteTable.h"
#include "engine/Settings.h"

namespace {

using namespace zl;

// pointerAlign is checked against both RequiredPointerAlign and RequiredStrideAlign, while
// strideAlign is the separate and sometimes larger HostStrideAlign. hsub and vsub divide the frame
// size, so 1 means full resolution and 0 is not allowed.
struct PlaneGeo {
    int32_t strideAlign, pointerAlign, bytesPerGroup, pixelsPerGroup, hsub, vsub;
};

// Planes 1 to 3 share one geometry in every layout.
struct GeoCase {
    // The lists' backing arrays live as long as kCases because they are bound in its own
    // initialiser. Copying a GeoCase does not copy the formats.
    std::initializer_list<int32_t> formats;
    int32_t planes;
    bool flip, max32768;
    // The test asks about plane indexes up to 3 whatever `planes` says, so rest must be filled in
    // even for one-plane hosts, where it repeats first.
    PlaneGeo first, rest;
};

// A format belongs in one row only, since the lookup stops at the first match. As an example of
// how the numbers fit, a P010 row 1920 wide has 1920 groups of 2 bytes in plane 0 and 1920 / 2 =
// 960 groups of 4 bytes in plane 1, so 3840 bytes in both.
const GeoCase kCases[] = {
    {{ZEPHLANE_FORMAT_Y8}, 1, false, false, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
    {{ZEPHLANE_FORMAT_YV24, ZEPHLANE_FORMAT_I444}, 3, false, false, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
    {{ZEPHLANE_FORMAT_YV12, ZEPHLANE_FORMAT_I420}, 3, false, false, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 2, 2}},
    {{ZEPHLANE_FORMAT_Y16_10, ZEPHLANE_FORMAT_Y16}, 1, false, false, {2, 2, 2, 1, 1, 1}, {2, 2, 2, 1, 1, 1}},
    {{ZEPHLANE_FORMAT_GBRP_10, ZEPHLANE_FORMAT_GBRP_12, ZEPHLANE_FORMAT_GBRP_14, ZEPHLANE_FORMAT_GBRP_16,
      ZEPHLANE_FORMAT_YUV444P_10, ZEPHLANE_FORMAT_YUV444P_16},
     3, false, false, {2, 2, 2, 1, 1, 1}, {2, 2, 2, 1, 1, 1}},
    {{ZEPHLANE_FORMAT_YUV422P_10, ZEPHLANE_FORMAT_YUV422P_16}, 3, false, false, {2, 2, 2, 1, 1, 1}, {2, 2, 2, 1, 2, 1}},
    {{ZEPHLANE_FORMAT_YUV420P_10, ZEPHLANE_FORMAT_YUV420P_16}, 3, false, false, {2, 2, 2, 1, 1, 1}, {2, 2, 2, 1, 2, 2}},
    {{ZEPHLANE_FORMAT_GBRAP_10, ZEPHLANE_FORMAT_GBRAP_12, ZEPHLANE_FORMAT_GBRAP_14, ZEPHLANE_FORMAT_GBRAP_16},
     4, false, false, {2, 2, 2, 1, 1, 1}, {2, 2, 2, 1, 1, 1}},
    {{ZEPHLANE_FORMAT_P210}, 2, false, false, {4, 4, 2, 1, 1, 1}, {4, 4, 4, 1, 2, 1}},
    {{ZEPHLANE_FORMAT_P010}, 2, false, false, {4, 4, 2, 1, 1, 1}, {4, 4, 4, 1, 2, 2}},
    {{ZEPHLANE_FORMAT_YUY2, ZEPHLANE_FORMAT_UYVY}, 1, false, false, {4, 4, 4, 2, 1, 1}, {4, 4, 4, 2, 1, 1}},
    {{ZEPHLANE_FORMAT_BAYER_12_PACKED_GBRG, ZEPHLANE_FORMAT_BAYER_12_PACKED_GRBG, ZEPHLANE_FORMAT_BAYER_12_PACKED_BGGR},
     1, false, false, {4, 4, 12, 8, 1, 1}, {4, 4, 12, 8, 1, 1}},
    {{ZEPHLANE_FORMAT_BGR, ZEPHLANE_FORMAT_RGB, ZEPHLANE_FORMAT_V308}, 1, true, false, {4, 4, 3, 1, 1, 1},
     {4, 4, 3, 1, 1, 1}},
    {{ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_BGRA, ZEPHLANE_FORMAT_AYUV, ZEPHLANE_FORMAT_XRGB, ZEPHLANE_FORMAT_RGBX,
      ZEPHLANE_FORMAT_XBGR, ZEPHLANE_FORMAT_ARGB, ZEPHLANE_FORMAT_RGBA, ZEPHLANE_FORMAT_ABGR, ZEPHLANE_FORMAT_V408X,
      ZEPHLANE_FORMAT_V408A, ZEPHLANE_FORMAT_V410, ZEPHLANE_FORMAT_VUYX, ZEPHLANE_FORMAT_VUYA},
     1, true, false, {4, 4, 4, 1, 1, 1}, {4, 4, 4, 1, 1, 1}},
    {{ZEPHLANE_FORMAT_V210}, 1, true, false, {128, 4, 16, 6, 1, 1}, {128, 4, 16, 6, 1, 1}},
    {{ZEPHLANE_FORMAT_R210, ZEPHLANE_FORMAT_R10K, ZEPHLANE_FORMAT_R210_LE, ZEPHLANE_FORMAT_R10K_LE}, 1, true, false,
     {256, 4, 4, 1, 1, 1}, {256, 4, 4, 1, 1, 1}},
    {{ZEPHLANE_FORMAT_B48R, ZEPHLANE_FORMAT_RGB48, ZEPHLANE_FORMAT_BGR48}, 1, true, false, {6, 2, 6, 1, 1, 1},
     {6, 2, 6, 1, 1, 1}},
    {{ZEPHLANE_FORMAT_B64A, ZEPHLANE_FORMAT_B64X, ZEPHLANE_FORMAT_RGBA64, ZEPHLANE_FORMAT_RGBX64,
      ZEPHLANE_FORMAT_BGRA64, ZEPHLANE_FORMAT_BGRX64},
     1, true, true, {8, 4, 8, 1, 1, 1}, {8, 4, 8, 1, 1, 1}},
    {{ZEPHLANE_FORMAT_BGRA_32F, ZEPHLANE_FORMAT_BGRX_32F}, 1, true, false, {16, 4, 16, 1, 1, 1}, {16, 4, 16, 1, 1, 1}},
};

// Returns a pointer into kCases, or null for a format that no row lists, so the caller must test
// it before use.
const GeoCase* CaseOf(int32_t format) {
    for (const GeoCase& c : kCases)
        for (int32_t f : c.formats)
            if (f == format)
                return &c;
    return nullptr;
}

// Every encode route of every matrix form: its frontend answers as its host
// format's case, so every frontend of one host layout agrees.
TEST(FrontendGeometry, EveryRouteAnswersItsHostLayout) {
    // A host format can turn up on several routes and in four tables, so a set is needed to count
    // distinct ones.
    std::set<int32_t> seen;
    for (int32_t colourSpace : {1, 2})
        for (bool fullRange : {false, true}) {
            RouteTable table;
            table.Build(colourSpace, fullRange, GlobalCodecSettings{}, true, true);
            for (const auto& [key, e] : table.Entries()) {
                if (e.kind != ROUTE_ENCODE)
                    continue;
                SCOPED_TRACE(testing::Message() << "host " << key.first << " to " << key.second);
                const GeoCase* c = CaseOf(key.first);
                // Fatal, because c is dereferenced below; a route whose host has no row in kCases
                // ends the test here.
                ASSERT_NE(c, nullptr);
                seen.insert(key.first);
                const ImgProcFrontend& f = *e.frontend;
                EXPECT_EQ(f.HostPlaneCount(), c->planes);
                EXPECT_EQ(f.SupportsFlip(), c->flip);
                EXPECT_EQ(f.Supports16UMax32768(), c->max32768);
                for (int32_t p = 0; p < 4; ++p) {
                    const PlaneGeo& g = p == 0 ? c->first : c->rest;
                    EXPECT_EQ(f.HostStrideAlign(p), g.strideAlign) << "plane " << p;
                    EXPECT_EQ(f.RequiredPointerAlign(p), g.pointerAlign) << "plane " << p;
                    EXPECT_EQ(f.RequiredStrideAlign(p), g.pointerAlign) << "plane " << p;
                    EXPECT_EQ(f.BytesPerGroup(p), g.bytesPerGroup) << "plane " << p;
                    EXPECT_EQ(f.PixelsPerGroup(p), g.pixelsPerGroup) << "plane " << p;
                    // The expected size rounds down: at a divisor of 2, 1 gives 0 and 1921 gives
                    // 960. INT32_MAX gives 1073741823 and would expose a halving that first adds 1
                    // and overflows.
                    for (int32_t n : {0, 1, 2, 3, 5, 37, 1080, 1920, 1921, INT32_MAX}) {
                        EXPECT_EQ(f.HostPlaneWidth(p, n), n / g.hsub) << "plane " << p << " width " << n;
                        EXPECT_EQ(f.HostPlaneRows(p, n), n / g.vsub) << "plane " << p << " rows " << n;
                    }
                }
            }
        }
    // kCases lists 61 formats, so this holds only if each was met on some encode route; a host
    // missing from the tables would otherwise go unnoticed. A new host needs a row above and a
    // higher count here.
    EXPECT_EQ(seen.size(), 61u);
}

} // namespace
