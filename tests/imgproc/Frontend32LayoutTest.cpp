// Constant answers and internal plane layout of the packed 32-bit frontends.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "imgproc/TImgProcFrontend_Packed8.h"

namespace {

using namespace zl;

uint8_t* Addr(uintptr_t a) { return reinterpret_cast<uint8_t*>(a); } // never dereferenced
constexpr uintptr_t kWork = uintptr_t(1) << 30;
constexpr uintptr_t kHost = uintptr_t(3) << 28;

// One layout call and what it must give. Two templates with different plane counts and channel
// orders are checked against each row, and a -1 leaves out the address while the stride is still
// compared.
struct Example32 {
    int32_t width, pitch, height;
    uintptr_t hostPhase;
    bool flip;
    int32_t stride;
    int64_t plane[4]; // offsets from the work base; -1: not checked
};

std::string ExampleName(const Example32& e) {
    std::ostringstream s;
    s << "w" << e.width << "_pitch" << e.pitch << "_h" << e.height << "_phase" << e.hostPhase
      << (e.flip ? "_flipped" : "");
    return s.str();
}
// gtest finds this overload by argument-dependent lookup and prints its text in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const Example32& e, std::ostream* os) { *os << ExampleName(e); }

class Frontend32Layout : public ::testing::TestWithParam<Example32> {};

// Every instance lays out four planes, whatever its plane count.
TEST_P(Frontend32Layout, OffsetsAndStrides) {
    const Example32& e = GetParam();
    const TImgProcFrontend32<3, LayoutBGRX<DecorrAlgoRGB>> fe3;
    const TImgProcFrontend32<1, LayoutXRGB<DecorrAlgoRGBToYUV<Rec601_Full>>> fe1;
    // The casts give the braced list one element type; pointers to two different template
    // instances would not deduce.
    for (const ImgProcFrontend* fe : {static_cast<const ImgProcFrontend*>(&fe3), static_cast<const ImgProcFrontend*>(&fe1)}) {
        PlaneRef host[4] = {{Addr(kHost + e.hostPhase), e.pitch, e.pitch * e.height}, {}, {}, {}};
        PlaneRef planes[4];
        for (auto& p : planes)
            p.size = -5; // sizes are left to the engine
        fe->LayoutInternalPlanes(host, e.width, e.height, Addr(kWork), planes, e.flip, false);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(planes[k].stride, e.stride) << "plane " << k;
            EXPECT_EQ(planes[k].size, -5);
            if (e.plane[k] >= 0) {
                EXPECT_EQ(int64_t(reinterpret_cast<uintptr_t>(planes[k].data) - kWork), e.plane[k]) << "plane " << k;
            }
        }
    }
}

// For width 100 and pitch 428, 4 x 107 = 428 keeps the phase from row to row, and 4 x 1021 = 4084
// leaves 4 modulo 16 like the host. Plane 0 ends at 1021 + 1070 = 2091, so plane 1 takes the
// boundary at 3072, plus 256, less 3: 3325. Flipped, the first frame row is at 4 + 9 x 428 = 3856,
// a multiple of 16, so plane 0 is at 0, and 4 x 117 = 468 leaves 4 as -428 does.
INSTANTIATE_TEST_SUITE_P(Examples, Frontend32Layout,
                         ::testing::Values(Example32{1920, 7680, 1080, 0, false, 1920, {0, -1, -1, -1}},
                                           Example32{1001, 4004, 10, 4, false, 1001, {1021, -1, -1, -1}},
                                           Example32{1001, 4004, 10, 4, true, 1015, {1022, -1, -1, -1}},
                                           Example32{10, 104, 4, 0, false, 10, {0, -1, -1, -1}},
                                           Example32{10, 168, 4, 0, false, 10, {0, -1, -1, -1}},
                                           Example32{100, 428, 10, 4, false, 107, {1021, 3325, 5629, 7933}},
                                           Example32{100, 428, 10, 4, true, 117, {0, 2304, 4608, 6912}},
                                           Example32{1920, 7744, 8, 0, false, 1920, {0, -1, -1, -1}},
                                           Example32{1920, 7744, 8, 0, true, 1920, {0, -1, -1, -1}}),
                         [](const ::testing::TestParamInfo<Example32>& i) { return ExampleName(i.param); });

TEST(Frontend32Layout, HostAndPlanesShareThePhase) {
    const TImgProcFrontend32<3, LayoutRGBX<DecorrAlgoRGB>> fe; // four planes laid out whatever the count
    for (int32_t width : {1, 5, 16, 33, 100}) {
        for (int32_t pad = 0; pad <= 64; pad += 4) {
            // 4 x width is a multiple of 4 already, so each pitch tried here is one the layout
            // accepts.
            const int32_t pitch = 4 * width + pad, height = 5;
            for (uintptr_t phase = 0; phase < 16; phase += 4) {
                for (bool flip : {false, true}) {
                    PlaneRef host[4] = {{Addr(kHost + phase), pitch, pitch * height}, {}, {}, {}};
                    PlaneRef planes[4];
                    fe.LayoutInternalPlanes(host, width, height, Addr(kWork + 32), planes, flip, true);
                    const int32_t s = planes[0].stride;
                    EXPECT_GE(s, width);
                    // A flipped frame may need more padding: width 100 at pitch 428 takes stride
                    // 107 upright but 117 bottom-up, which is 17 over the width.
                    EXPECT_LE(s, width + (flip ? 29 : 15));
                    for (int32_t y = 0; y < height; ++y) {
                        // When flipped, frame row y sits at host row height - 1 - y, so the host
                        // address falls while the plane address rises.
                        const uintptr_t hostRow = kHost + phase + uintptr_t(pitch) * (flip ? height - 1 - y : y);
                        for (int k = 0; k < 4; ++k) {
                            EXPECT_EQ(planes[k].stride, s);
                            const uintptr_t row = reinterpret_cast<uintptr_t>(planes[k].data) + uintptr_t(s) * y;
                            // With a factor of 4, four plane positions out of 16 fit a given host
                            // phase: phase 4 goes with rows at 1, 5, 9 or 13 modulo 16.
                            ASSERT_EQ((hostRow - 4 * row) % 16, 0u) << width << " " << pitch << " " << phase;
                        }
                    }
                    for (int k = 1; k < 4; ++k)
                        EXPECT_GE(planes[k].data, planes[k - 1].data + int64_t(s) * height);
                    const size_t area = size_t(width + 128) * height * 4 + 8192;
                    EXPECT_LE(size_t(planes[3].data + int64_t(s) * height - Addr(kWork + 32)), area);
                }
            }
        }
    }
}

TEST(Frontend32Layout, PitchNotAMultipleOf4LaysOutNothing) {
    const TImgProcFrontend32<3, LayoutBGRX<DecorrAlgoRGB>> fe;
    // Both pitches leave 2 modulo 4. 426 is just 2 short of the 428 that the examples lay out at
    // the same width and height.
    for (int32_t pitch : {4002, 426}) {
        PlaneRef host[4] = {{Addr(kHost), pitch, pitch * 10}, {}, {}, {}};
        PlaneRef planes[4];
        for (auto& p : planes)
            p = {Addr(0x1234), 77, 0};
        fe.LayoutInternalPlanes(host, 100, 10, Addr(kWork), planes, true, true);
        for (auto& p : planes) {
            EXPECT_EQ(p.data, Addr(0x1234));
            EXPECT_EQ(p.stride, 77);
        }
    }
}

TEST(Frontend32, ConstantAnswersAndBackends) {
    const TImgProcFrontend32<3, LayoutVUYX> fe3;
    const TImgProcFrontend32<1, LayoutXBGR<DecorrAlgoRGBToYUV<Rec709_Full>>> fe1;
    for (const ImgProcFrontend* fe : {static_cast<const ImgProcFrontend*>(&fe3), static_cast<const ImgProcFrontend*>(&fe1)}) {
        EXPECT_EQ(fe->HostPlaneCount(), 1);
        for (int32_t plane : {0, 2, 3}) {
            EXPECT_EQ(fe->HostStrideAlign(plane), 4);
            EXPECT_EQ(fe->RequiredPointerAlign(plane), 4);
            EXPECT_EQ(fe->RequiredStrideAlign(plane), 4);
            EXPECT_EQ(fe->BytesPerGroup(plane), 4);
            EXPECT_EQ(fe->PixelsPerGroup(plane), 1);
            EXPECT_EQ(fe->HostPlaneWidth(plane, 37), 37);
            EXPECT_EQ(fe->HostPlaneRows(plane, 11), 11);
        }
        EXPECT_TRUE(fe->SupportsFlip());
        EXPECT_FALSE(fe->Supports16UMax32768());
        EXPECT_EQ(fe->use16UMax32768, 0);
        // The host side has four planes in both instances while the active backend has 3 or 1, so
        // here even the three-plane instance has two different backends.
        EXPECT_EQ(fe->hostBackend->PlaneCount(), 4);
    }
    EXPECT_EQ(fe3.activeBackend->PlaneCount(), 3);
    EXPECT_EQ(fe1.activeBackend->PlaneCount(), 1);
}

} // namespace
