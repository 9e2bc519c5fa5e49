// Constant answers and internal plane layout of the packed 24-bit frontends.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "imgproc/TImgProcFrontend_Packed8.h"

namespace {

using namespace zl;

// The layout only computes addresses; these are never dereferenced.
uint8_t* Addr(uintptr_t a) { return reinterpret_cast<uint8_t*>(a); }
constexpr uintptr_t kWork = uintptr_t(1) << 30; // on a 1024-byte boundary
constexpr uintptr_t kHost = uintptr_t(3) << 28;  // on a 16-byte boundary

// One layout call and the stride and offsets it must give. A plane entry of -1 skips just the
// address check: the stride is still compared for that plane, and an offset of 0 is a real
// expectation.
struct Example24 {
    int32_t width, pitch, height;
    uintptr_t hostPhase; // host pointer modulo 16
    bool flip;
    int32_t stride;
    int64_t plane[3]; // offsets from the work base; -1: not checked
};

// The result doubles as the gtest case name, where letters, digits and underscores are allowed and
// duplicates are rejected. Two of the rows have the same inputs apart from flip, so the suffix is
// what keeps w1001_pitch3004_h10_phase4 unique.
std::string ExampleName(const Example24& e) {
    std::ostringstream s;
    s << "w" << e.width << "_pitch" << e.pitch << "_h" << e.height << "_phase" << e.hostPhase
      << (e.flip ? "_flipped" : "");
    return s.str();
}
void PrintTo(const Example24& e, std::ostream* os) { *os << ExampleName(e); }

class Frontend24Layout : public ::testing::TestWithParam<Example24> {};

TEST_P(Frontend24Layout, OffsetsAndStrides) {
    const Example24& e = GetParam();
    const TImgProcFrontend24<3, LayoutBGR<DecorrAlgoRGB>> fe3;
    const TImgProcFrontend24<1, LayoutRGB<DecorrAlgoRGBToYUV<Rec709_Limited>>> fe1;
    for (const ImgProcFrontend* fe : {static_cast<const ImgProcFrontend*>(&fe3), static_cast<const ImgProcFrontend*>(&fe1)}) {
        PlaneRef host[4] = {{Addr(kHost + e.hostPhase), e.pitch, e.pitch * e.height}, {}, {}, {}};
        PlaneRef planes[4];
        planes[3] = {Addr(1), 7, 7}; // entry 3 is cleared by the layout
        // The last argument is true for fe3 and false for fe1, and both calls are held to the same
        // row, so neither the plane count nor that argument may change the result.
        fe->LayoutInternalPlanes(host, e.width, e.height, Addr(kWork), planes, e.flip, fe == &fe3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(planes[k].stride, e.stride) << "plane " << k;
            if (e.plane[k] >= 0) {
                EXPECT_EQ(int64_t(reinterpret_cast<uintptr_t>(planes[k].data) - kWork), e.plane[k]) << "plane " << k;
            }
        }
        EXPECT_EQ(planes[3].data, nullptr);
        EXPECT_EQ(planes[3].stride, 0);
    }
}

// Second row: 3 x 1012 = 3036 and pitch 3004 both leave 12 modulo 16, and 3 x 1020 = 3060 leaves 4
// like the host phase. Plane 0 ends at 1020 + 10 x 1012 = 11140; the next 1024 boundary is 11264,
// and 256 more, less 4 for the phase, gives 11516. Flipped, the pitch counts as -3004, which
// leaves 4, as 3 x 1020 does.
INSTANTIATE_TEST_SUITE_P(Examples, Frontend24Layout,
                         ::testing::Values(Example24{64, 192, 16, 0, false, 64, {0, 1280, 3584}},
                                           Example24{1001, 3004, 10, 4, false, 1012, {1020, 11516, 23036}},
                                           Example24{1001, 3004, 10, 4, true, 1020, {0, -1, -1}},
                                           Example24{10, 100, 4, 0, false, 28, {0, -1, -1}}),
                         [](const ::testing::TestParamInfo<Example24>& i) { return ExampleName(i.param); });

// The phase rule: at every frame row, host row - 3 x internal row is a
// multiple of 16, in both directions, for every host phase and pitch.
TEST(Frontend24Layout, HostAndPlanesShareThePhase) {
    const TImgProcFrontend24<3, LayoutRGB<DecorrAlgoRGB>> fe;
    for (int32_t width : {1, 7, 16, 33, 100}) {
        for (int32_t pad = 0; pad <= 64; pad += 4) {
            // Rounded up to a multiple of 4, since other pitches lay out nothing: width 7 needs 21
            // bytes and starts at pitch 24.
            const int32_t pitch = (3 * width + 3) / 4 * 4 + pad, height = 5;
            for (uintptr_t phase = 0; phase < 16; phase += 4) {
                for (bool flip : {false, true}) {
                    PlaneRef host[4] = {{Addr(kHost + phase), pitch, pitch * height}, {}, {}, {}};
                    PlaneRef planes[4];
                    fe.LayoutInternalPlanes(host, width, height, Addr(kWork + 48), planes, flip, true);
                    const int32_t s = planes[0].stride;
                    EXPECT_GE(s, width);
                    EXPECT_LE(s, width + 40);
                    for (int32_t y = 0; y < height; ++y) {
                        const uintptr_t hostRow = kHost + phase + uintptr_t(pitch) * (flip ? height - 1 - y : y);
                        for (int k = 0; k < 3; ++k) {
                            EXPECT_EQ(planes[k].stride, s);
                            const uintptr_t row = reinterpret_cast<uintptr_t>(planes[k].data) + uintptr_t(s) * y;
                            // The difference wraps below zero, as kWork lies above kHost. The
                            // remainder is still right, because 16 divides the range of uintptr_t.
                            ASSERT_EQ((hostRow - 3 * row) % 16, 0u) << width << " " << pitch << " " << phase;
                        }
                    }
                    // planes follow each other without overlap, inside the engine's work area
                    for (int k = 1; k < 3; ++k)
                        EXPECT_GE(planes[k].data, planes[k - 1].data + int64_t(s) * height);
                    // For width 1 this is 129 x 5 x 3 + 8192 = 10127 bytes, counted from the base
                    // passed in, so a gap in front of plane 0 uses up part of it too.
                    const size_t area = size_t(width + 128) * height * 3 + 8192;
                    EXPECT_LE(size_t(planes[2].data + int64_t(s) * height - Addr(kWork + 48)), area);
                }
            }
        }
    }
}

TEST(Frontend24Layout, PitchNotAMultipleOf4LaysOutNothing) {
    const TImgProcFrontend24<3, LayoutBGR<DecorrAlgoRGB>> fe;
    PlaneRef host[4] = {{Addr(kHost), 3002, 3002 * 10}, {}, {}, {}};
    PlaneRef planes[4];
    for (auto& p : planes)
        p = {Addr(0x1234), 77, 0};
    fe.LayoutInternalPlanes(host, 1000, 10, Addr(kWork), planes, false, true);
    for (auto& p : planes) {
        EXPECT_EQ(p.data, Addr(0x1234));
        EXPECT_EQ(p.stride, 77);
    }
}

TEST(Frontend24, ConstantAnswersAndBackends) {
    const TImgProcFrontend24<3, LayoutRGB<DecorrAlgoRGBToYUV<Rec601_Full>>> fe3;
    const TImgProcFrontend24<1, LayoutV308> fe1;
    for (const ImgProcFrontend* fe : {static_cast<const ImgProcFrontend*>(&fe3), static_cast<const ImgProcFrontend*>(&fe1)}) {
        EXPECT_EQ(fe->HostPlaneCount(), 1);
        // The answers don't depend on the plane index, although there is one host plane.
        for (int32_t plane : {0, 1, 3}) {
            EXPECT_EQ(fe->HostStrideAlign(plane), 4);
            EXPECT_EQ(fe->RequiredPointerAlign(plane), 4);
            EXPECT_EQ(fe->RequiredStrideAlign(plane), 4);
            EXPECT_EQ(fe->BytesPerGroup(plane), 3);
            EXPECT_EQ(fe->PixelsPerGroup(plane), 1);
            EXPECT_EQ(fe->HostPlaneWidth(plane, 37), 37);
            EXPECT_EQ(fe->HostPlaneRows(plane, 11), 11);
        }
        EXPECT_TRUE(fe->SupportsFlip());
        EXPECT_FALSE(fe->Supports16UMax32768());
        EXPECT_EQ(fe->use16UMax32768, 0);
        EXPECT_EQ(fe->hostBackend->PlaneCount(), 3);
        EXPECT_EQ(fe->activeBackend->BitDepth(), 8);
        EXPECT_EQ(fe->activeBackend->SubsamplingX(), 1);
    }
    // With three planes one backend serves both roles. The one-plane instance has a separate
    // active backend of one plane beside its three-plane host backend.
    EXPECT_EQ(fe3.activeBackend, fe3.hostBackend);
    EXPECT_NE(fe1.activeBackend, fe1.hostBackend);
    EXPECT_EQ(fe1.activeBackend->PlaneCount(), 1);
}

} // namespace
