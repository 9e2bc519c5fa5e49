// Planar 8-bit frontends: geometry, the zero-copy layout and the empty
// split and join.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imgproc/TImgProcFrontend_Planar8.h"
#include "support/TestData.h"

namespace {

using zl::ImgProcFrontend;
using zl::PlaneRef;

// fe points at a frontend held by the fixture, so an entry must not outlive the test that asked
// for it.
struct Expect {
    const char* name;
    const ImgProcFrontend* fe;
    int planes, sub; // host plane count, chroma subsampling in both directions
    bool swapped;    // chroma handed over as V, U
};

class Planar8Frontend : public testing::Test {
protected:
    zl::ImgProcFrontend_Y8 y8;
    zl::ImgProcFrontend_I420 i420;
    zl::ImgProcFrontend_YV12 yv12;
    zl::ImgProcFrontend_I444 i444;
    zl::ImgProcFrontend_YV24 yv24;
    std::vector<Expect> all() const {
        return {{"Y8", &y8, 1, 1, false},
                {"I420", &i420, 3, 2, false},
                {"YV12", &yv12, 3, 2, true},
                {"I444", &i444, 3, 1, false},
                {"YV24", &yv24, 3, 1, true}};
    }
};

TEST_F(Planar8Frontend, Geometry) {
    for (const Expect& e : all()) {
        SCOPED_TRACE(e.name);
        const ImgProcFrontend& f = *e.fe;
        EXPECT_EQ(f.HostPlaneCount(), e.planes);
        // One backend object serves both roles, so the internal geometry cannot differ from the
        // host's.
        EXPECT_EQ(f.activeBackend, f.hostBackend);
        EXPECT_EQ(f.activeBackend->PlaneCount(), e.planes);
        EXPECT_EQ(f.activeBackend->BytesPerSample(), 1);
        EXPECT_EQ(f.activeBackend->BitDepth(), 8);
        EXPECT_EQ(f.hostBackend->SubsamplingX(), e.sub);
        EXPECT_EQ(f.hostBackend->SubsamplingY(), e.sub);
        EXPECT_EQ(f.use16UMax32768, 0);
        EXPECT_FALSE(f.SupportsFlip());
        EXPECT_FALSE(f.Supports16UMax32768());
        for (int p = 0; p < e.planes; ++p) {
            // Every alignment is 1 because the caller's planes are used in place; a stricter
            // demand would rule out some host pointers or strides.
            EXPECT_EQ(f.HostStrideAlign(p), 1);
            EXPECT_EQ(f.RequiredPointerAlign(p), 1);
            EXPECT_EQ(f.RequiredStrideAlign(p), 1);
            EXPECT_EQ(f.BytesPerGroup(p), 1);
            EXPECT_EQ(f.PixelsPerGroup(p), 1);
            // Plane 0 is not subsampled. Chroma sizes round down: 7 / 2 = 3 and 1921 / 2 = 960.
            const int s = p == 0 ? 1 : e.sub;
            for (int n : {4, 7, 64, 1921}) {
                EXPECT_EQ(f.HostPlaneWidth(p, n), n / s);
                EXPECT_EQ(f.HostPlaneRows(p, n), n / s);
                // the internal planes are the host planes: same geometry
                EXPECT_EQ(f.activeBackend->PlaneWidth(p, n), n / s);
                EXPECT_EQ(f.activeBackend->PlaneRows(p, n), n / s);
            }
        }
    }
}

TEST_F(Planar8Frontend, LayoutHandsTheHostPlanesOn) {
    zltest::GuardedBuffer work(4096);
    std::vector<uint8_t> before(work.data(), work.data() + work.size());
    // The checks compare addresses, not samples, so one byte per plane is enough.
    uint8_t a[1], b[1], c[1], d[1];
    // Every stride and size is different, so a descriptor with mixed-up fields cannot pass. The
    // negative stride of c must arrive with its sign.
    const PlaneRef host[4] = {{a, 70, 700}, {b, 35, 175}, {c, -36, 180}, {d, 5, 9}};
    for (const Expect& e : all()) {
        for (bool encoding : {true, false}) {
            SCOPED_TRACE(std::string(e.name) + (encoding ? " encoding" : " decoding"));
            PlaneRef out[4] = {};
            e.fe->LayoutInternalPlanes(host, 70, 10, work.data(), out, false, encoding);
            // Host plane expected at each output: a swapped layout hands host plane 2 to output 1
            // and host plane 1 to output 2. Unused entries are checked as well, so Y8 has to pass
            // on all four.
            const int order[4] = {0, e.swapped ? 2 : 1, e.swapped ? 1 : 2, 3};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(out[i].data, host[order[i]].data) << i;
                EXPECT_EQ(out[i].stride, host[order[i]].stride) << i;
                EXPECT_EQ(out[i].size, host[order[i]].size) << i;
            }
        }
    }
    // No plane is placed in the work buffer, so its bytes must be as they were.
    EXPECT_EQ(0, std::memcmp(before.data(), work.data(), work.size()));
}

TEST_F(Planar8Frontend, SplitAndJoinChangeNothing) {
    zltest::Rng rng(11);
    const int w = 66, h = 28;
    std::vector<uint8_t> planes[4];
    PlaneRef ref[4];
    for (int i = 0; i < 4; ++i) {
        planes[i].resize(size_t(w) * h);
        rng.Fill(planes[i].data(), planes[i].size());
        ref[i] = {planes[i].data(), w, int32_t(planes[i].size())};
    }
    std::vector<uint8_t> copy[4] = {planes[0], planes[1], planes[2], planes[3]};
    for (const Expect& e : all()) {
        // A first row of 14 starts the band 14 * 66 = 924 bytes into the plane and leaves 14 of
        // the 28 rows.
        for (int first : {0, 14}) {
            PlaneRef band[4];
            for (int i = 0; i < 4; ++i)
                band[i] = {ref[i].data + first * w, w, ref[i].size};
            // Host and internal arguments are the same array, as they are after the zero-copy
            // layout, so the calls have nothing to copy.
            e.fe->ToInternal(band, w, h - first, band);
            e.fe->FromInternal(band, w, h - first, band);
        }
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(planes[i], copy[i]);
}

} // namespace
