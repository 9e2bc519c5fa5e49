// Constant answers and internal plane layout of the packed 8-bit frontends
// of 3- and 4-byte pixels.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "imgproc/TImgProcFrontend_Packed8.h"

namespace {

using namespace zl;

// The layout only computes addresses; these are never dereferenced.
uint8_t* Addr(uintptr_t a) { return reinterpret_cast<uint8_t*>(a); }
constexpr uintptr_t kWork = uintptr_t(1) << 30; // on a 1024-byte boundary
// The alignment makes the phase added to this address the whole pointer's remainder modulo 16.
constexpr uintptr_t kHost = uintptr_t(3) << 28;  // on a 16-byte boundary

// A three-plane and a one-plane frontend of B-byte pixels. 3-byte pixels lay
// out three planes and clear entry 3; 4-byte pixels lay out four planes
// whatever the plane count.
struct Frontends {
    const ImgProcFrontend* three;
    const ImgProcFrontend* one;
    // The number of planes laid out, not the number in use: the one-plane frontend of 4-byte
    // pixels is expected to lay out four as well.
    int planes;
};
// The frontends are static so that the returned pointers outlive the call. Their channel orders
// and colour conversions differ on purpose of coverage: the expected layout depends on the pixel
// size alone.
Frontends Of(int bytes) {
    static const TImgProcFrontend24<3, LayoutBGR<DecorrAlgoRGB>> bgr;
    static const TImgProcFrontend24<1, LayoutRGB<DecorrAlgoRGBToYUV<Rec709_Limited>>> rgbLuma;
    static const TImgProcFrontend32<3, LayoutBGRX<DecorrAlgoRGB>> bgrx;
    static const TImgProcFrontend32<1, LayoutXRGB<DecorrAlgoRGBToYUV<Rec601_Full>>> xrgbLuma;
    return bytes == 3 ? Frontends{&bgr, &rgbLuma, 3} : Frontends{&bgrx, &xrgbLuma, 4};
}

// One row of the table below: the host frame first, then the expected plane stride and plane
// offsets.
struct Example {
    int bytes; // per pixel
    int32_t width, pitch, height;
    uintptr_t hostPhase; // host pointer modulo 16
    bool flip;
    int32_t stride;
    int64_t plane[4]; // offsets from the work base; -1: not checked
};

// Becomes part of the test name, which GoogleTest wants unique and made of letters, digits and
// underscores, for example 24bit_w1001_pitch3004_h10_phase4_flipped.
std::string ExampleName(const Example& e) {
    std::ostringstream s;
    s << e.bytes * 8 << "bit_w" << e.width << "_pitch" << e.pitch << "_h" << e.height << "_phase" << e.hostPhase
      << (e.flip ? "_flipped" : "");
    return s.str();
}
// GoogleTest finds this by argument lookup; without it a failing parameter would be printed as raw
// bytes.
void PrintTo(const Example& e, std::ostream* os) { *os << ExampleName(e); }

class Packed8Layout : public ::testing::TestWithParam<Example> {};

TEST_P(Packed8Layout, OffsetsAndStrides) {
    const Example& e = GetParam();
    const Frontends f = Of(e.bytes);
    for (const ImgProcFrontend* fe : {f.three, f.one}) {
        PlaneRef host[4] = {{Addr(kHost + e.hostPhase), e.pitch, e.pitch * e.height}, {}, {}, {}};
        PlaneRef planes[4];
        // Start values that show what the call writes: the pointer and stride must be replaced,
        // while the size of -5 must survive.
        for (auto& p : planes)
            p = {Addr(1), 7, -5}; // sizes are left to the engine
        // The last argument is true only for the three-plane frontend, yet both frontends must
        // give the same offsets and strides.
        fe->LayoutInternalPlanes(host, e.width, e.height, Addr(kWork), planes, e.flip, fe == f.three);
        for (int k = 0; k < f.planes; ++k) {
            EXPECT_EQ(planes[k].stride, e.stride) << "plane " << k;
            EXPECT_EQ(planes[k].size, -5);
            if (e.plane[k] >= 0) {
                EXPECT_EQ(int64_t(reinterpret_cast<uintptr_t>(planes[k].data) - kWork), e.plane[k]) << "plane " << k;
            }
        }
        // Entry 3 must be actively cleared, as it held Addr(1) and 7 before the call.
        if (f.planes == 3) {
            EXPECT_EQ(planes[3].data, nullptr);
            EXPECT_EQ(planes[3].stride, 0);
        }
    }
}

// Take 4-byte pixels with width 100, pitch 428 and phase 4. Upright, stride 107 gives 4 x 107 =
// 428, and offset 1021 gives 4 x 1021 = 4084, which leaves 4 modulo 16 like the host. Flipped, the
// host runs backwards, so pitch plus 4 x stride must divide by 16: 428 + 468 = 896. The first row
// read is then at 4 + 9 x 428 = 3856, a multiple of 16, and offset 0 fits.
INSTANTIATE_TEST_SUITE_P(Examples, Packed8Layout,
                         ::testing::Values(Example{3, 64, 192, 16, 0, false, 64, {0, 1280, 3584, -1}},
                                           Example{3, 1001, 3004, 10, 4, false, 1012, {1020, 11516, 23036, -1}},
                                           Example{3, 1001, 3004, 10, 4, true, 1020, {0, -1, -1, -1}},
                                           Example{3, 10, 100, 4, 0, false, 28, {0, -1, -1, -1}},
                                           Example{4, 1920, 7680, 1080, 0, false, 1920, {0, -1, -1, -1}},
                                           Example{4, 1001, 4004, 10, 4, false, 1001, {1021, -1, -1, -1}},
                                           Example{4, 1001, 4004, 10, 4, true, 1015, {1022, -1, -1, -1}},
                                           Example{4, 10, 104, 4, 0, false, 10, {0, -1, -1, -1}},
                                           Example{4, 10, 168, 4, 0, false, 10, {0, -1, -1, -1}},
                                           Example{4, 100, 428, 10, 4, false, 107, {1021, 3325, 5629, 7933}},
                                           Example{4, 100, 428, 10, 4, true, 117, {0, 2304, 4608, 6912}},
                                           Example{4, 1920, 7744, 8, 0, false, 1920, {0, -1, -1, -1}},
                                           Example{4, 1920, 7744, 8, 0, true, 1920, {0, -1, -1, -1}}),
                         [](const ::testing::TestParamInfo<Example>& i) { return ExampleName(i.param); });

// The phase rule: at every frame row, host row - B x internal row is a
// multiple of 16, in both directions, for every host phase and pitch.
TEST(Packed8Layout, HostAndPlanesShareThePhase) {
    struct Case {
        int bytes;
        int32_t widths[5];
        // The smallest pitch that holds the width and is a multiple of 4: 7 pixels of 3 bytes take
        // 21 bytes, so 24.
        int32_t minPitch(int32_t width) const { return (bytes * width + 3) / 4 * 4; }
        // Moves the work base off its 1024-byte boundary, so the layout can't rely on that
        // alignment.
        uintptr_t workOffset;
        int32_t maxPadding, maxPaddingFlipped; // of the plane pitch over the width
    };
    for (const Case& c : {Case{3, {1, 7, 16, 33, 100}, 48, 40, 40}, Case{4, {1, 5, 16, 33, 100}, 32, 15, 29}}) {
        const Frontends f = Of(c.bytes);
        for (int32_t width : c.widths) {
            // Steps of 4 reach every remainder modulo 16 that a valid pitch can have, and the
            // phases below do the same for the host pointer.
            for (int32_t pad = 0; pad <= 64; pad += 4) {
                const int32_t pitch = c.minPitch(width) + pad, height = 5;
                for (uintptr_t phase = 0; phase < 16; phase += 4) {
                    for (bool flip : {false, true}) {
                        PlaneRef host[4] = {{Addr(kHost + phase), pitch, pitch * height}, {}, {}, {}};
                        PlaneRef planes[4];
                        f.three->LayoutInternalPlanes(host, width, height, Addr(kWork + c.workOffset), planes, flip,
                                                      true);
                        const int32_t s = planes[0].stride;
                        EXPECT_GE(s, width);
                        EXPECT_LE(s, width + (flip ? c.maxPaddingFlipped : c.maxPadding));
                        for (int32_t y = 0; y < height; ++y) {
                            // When flipped, internal row 0 belongs to the last host row, here row
                            // 4, and the host address falls as y grows.
                            const uintptr_t hostRow = kHost + phase + uintptr_t(pitch) * (flip ? height - 1 - y : y);
                            for (int k = 0; k < f.planes; ++k) {
                                EXPECT_EQ(planes[k].stride, s);
                                const uintptr_t row = reinterpret_cast<uintptr_t>(planes[k].data) + uintptr_t(s) * y;
                                // One plane byte stands for c.bytes host bytes, so with equal
                                // phases the host pointer reaches a 16-byte boundary whenever the
                                // plane pointer does. The difference may wrap below zero, which is
                                // harmless because the unsigned range is a multiple of 16.
                                ASSERT_EQ((hostRow - c.bytes * row) % 16, 0u)
                                    << c.bytes << " " << width << " " << pitch << " " << phase;
                            }
                        }
                        // planes follow each other without overlap, inside the engine's work area
                        for (int k = 1; k < f.planes; ++k)
                            EXPECT_GE(planes[k].data, planes[k - 1].data + int64_t(s) * height);
                        // For width 100 and 4-byte pixels this is 228 x 5 x 4 + 8192 = 12752
                        // bytes, counted from the shifted work base.
                        const size_t area = size_t(width + 128) * height * c.bytes + 8192;
                        const uint8_t* end = planes[f.planes - 1].data + int64_t(s) * height;
                        EXPECT_LE(size_t(end - Addr(kWork + c.workOffset)), area);
                    }
                }
            }
        }
    }
}

TEST(Packed8Layout, PitchNotAMultipleOf4LaysOutNothing) {
    struct Case {
        int bytes;
        int32_t width, pitch;
        bool flip;
    };
    // Each pitch leaves 2 modulo 4 but is wide enough for its row (3000, 400 and 400 bytes), so
    // only the remainder can be the reason to refuse.
    for (const Case& c : {Case{3, 1000, 3002, false}, Case{4, 100, 4002, true}, Case{4, 100, 426, true}}) {
        PlaneRef host[4] = {{Addr(kHost), c.pitch, c.pitch * 10}, {}, {}, {}};
        PlaneRef planes[4];
        for (auto& p : planes)
            p = {Addr(0x1234), 77, 0};
        Of(c.bytes).three->LayoutInternalPlanes(host, c.width, 10, Addr(kWork), planes, c.flip, true);
        // All four entries must keep their start values, including entry 3, which a successful
        // 3-byte layout clears.
        for (auto& p : planes) {
            EXPECT_EQ(p.data, Addr(0x1234)) << c.bytes << " " << c.pitch;
            EXPECT_EQ(p.stride, 77);
        }
    }
}

TEST(Packed8Frontend, ConstantAnswersAndBackends) {
    for (int bytes : {3, 4}) {
        SCOPED_TRACE(bytes);
        const Frontends f = Of(bytes);
        for (const ImgProcFrontend* fe : {f.three, f.one}) {
            EXPECT_EQ(fe->HostPlaneCount(), 1);
            // There is one host plane, but indices 1 to 3 must give the same answers as index 0.
            for (int32_t plane : {0, 1, 2, 3}) {
                EXPECT_EQ(fe->HostStrideAlign(plane), 4);
                EXPECT_EQ(fe->RequiredPointerAlign(plane), 4);
                EXPECT_EQ(fe->RequiredStrideAlign(plane), 4);
                EXPECT_EQ(fe->BytesPerGroup(plane), bytes);
                EXPECT_EQ(fe->PixelsPerGroup(plane), 1);
                // Odd sizes come back unchanged, which a rounding or halving of the width or rows
                // would not give.
                EXPECT_EQ(fe->HostPlaneWidth(plane, 37), 37);
                EXPECT_EQ(fe->HostPlaneRows(plane, 11), 11);
            }
            EXPECT_TRUE(fe->SupportsFlip());
            EXPECT_FALSE(fe->Supports16UMax32768());
            EXPECT_EQ(fe->use16UMax32768, 0);
            // The host side has one plane per pixel byte, even for the frontend that uses a single
            // plane.
            EXPECT_EQ(fe->hostBackend->PlaneCount(), bytes);
            EXPECT_EQ(fe->activeBackend->BitDepth(), 8);
            EXPECT_EQ(fe->activeBackend->SubsamplingX(), 1);
        }
        EXPECT_EQ(f.three->activeBackend->PlaneCount(), 3);
        EXPECT_EQ(f.one->activeBackend->PlaneCount(), 1);
        // With 3-byte pixels the host planes and the active planes are the same set, so one
        // backend object serves as both. With 4-byte pixels the host has a fourth plane, so the
        // two must differ.
        EXPECT_EQ(f.three->activeBackend == f.three->hostBackend, bytes == 3);
    }
}

} // namespace
