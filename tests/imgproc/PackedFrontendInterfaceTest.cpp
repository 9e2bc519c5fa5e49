// Default operations of the frontend interface.
#include <gtest/gtest.h>

#include "coding/TImgProcBackend.h"
#include "imgproc/ImgProcFrontend.h"

namespace {

using namespace zl;

// A frontend that keeps every default; only what the defaults need is set.
class DefaultFrontend final : public ImgProcFrontend {
public:
    // The four alignments differ, so a default that looked up the wrong plane would show in the
    // stride test.
    explicit DefaultFrontend(const ImgProcBackend* b)
        : ImgProcFrontend(
              {1, 0, {{.pointerAlign = 2}, {.pointerAlign = 3}, {.pointerAlign = 4}, {.pointerAlign = 5}}}) {
        activeBackend = hostBackend = b;
    }
    // The conversions do nothing, since these tests ask about layout and alignment alone.
    void ToInternal(const PlaneRef[4], int32_t, int32_t, const PlaneRef[4]) const override {}
    void FromInternal(const PlaneRef[4], int32_t, int32_t, const PlaneRef[4]) const override {}
};

uint8_t* Addr(uintptr_t a) { return reinterpret_cast<uint8_t*>(a); } // never dereferenced
// A multiple of 1024, so expected offsets can be counted from an aligned base.
constexpr uintptr_t kWork = uintptr_t(1) << 30;

// The offset is counted from kWork, not from the work pointer given to the layout call.
struct Expect {
    int64_t offset;
    int32_t stride;
};

void CheckLayout(const ImgProcBackend& b, int32_t w, int32_t h, uintptr_t work, std::initializer_list<Expect> want) {
    DefaultFrontend fe(&b);
    PlaneRef host[4] = {};
    PlaneRef planes[4];
    // Junk values go in first, so the zeros expected later prove that the layout call wrote them.
    for (auto& p : planes)
        p = {Addr(0x40), 9, 9};
    fe.LayoutInternalPlanes(host, w, h, Addr(work), planes, true, true);
    int k = 0;
    for (const Expect& e : want) {
        EXPECT_EQ(int64_t(reinterpret_cast<uintptr_t>(planes[k].data) - kWork), e.offset) << "plane " << k;
        EXPECT_EQ(planes[k].stride, e.stride) << "plane " << k;
        EXPECT_EQ(planes[k].size, 0);
        ++k;
    }
    // k carries on from the loop above: planes without an expected entry must be cleared.
    for (; k < 4; ++k) {
        EXPECT_EQ(planes[k].data, nullptr);
        EXPECT_EQ(planes[k].stride, 0);
        EXPECT_EQ(planes[k].size, 0);
    }
}

TEST(FrontendDefaults, LayoutExamples) {
    const TImgProcBackend<unsigned char, 8, 1, 1, 1> grey;
    const TImgProcBackend<unsigned char, 8, 3, 2, 2> yuv420;
    const TImgProcBackend<short, 10, 1, 1, 1> grey10;
    // kWork - 1000 lies 24 bytes past a boundary, so rounding up lands on kWork, offset 0.
    CheckLayout(grey, 100, 10, kWork - 1000, {{0, 112}}); // rounded up to the next 1024 boundary
    // Plane 0 takes 112 * 10 = 1120 bytes, so the next 1024 boundary is 2048. The expected chroma
    // offsets are 2 * 1024 + 256 and 3 * 1024 + 512, and 50 chroma samples get a stride of 64.
    CheckLayout(yuv420, 100, 10, kWork, {{0, 112}, {2304, 64}, {3584, 64}});
    // Samples are two bytes wide here, so 100 of them need 200 bytes and the stride becomes 208.
    CheckLayout(grey10, 100, 10, kWork, {{0, 208}});
}

TEST(FrontendDefaults, RequiredStrideAlignFollowsPointerAlign) {
    const TImgProcBackend<unsigned char, 8, 1, 1, 1> grey;
    DefaultFrontend fe(&grey);
    for (int32_t plane = 0; plane < 4; ++plane)
        EXPECT_EQ(fe.RequiredStrideAlign(plane), fe.RequiredPointerAlign(plane));
    EXPECT_FALSE(fe.Supports16UMax32768());
}

} // namespace
