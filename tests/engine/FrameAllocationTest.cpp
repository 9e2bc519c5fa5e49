// Once a stream has begun and its first frames have run, further frames of
// the same size allocate nothing: not on the calling thread, not on the
// pool's workers, compressing or decompressing.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "api/ApiTestUtil.h"
#include "support/AllocationHooks.h"

namespace {

using namespace zltest;

using Route = RouteCase;

// The name goes into the test's name through CaseName. The rows cover 8-bit, 10-bit, 14-bit and
// alpha streams, and one 4:2:0 stream from a packed RGB host. The V210 width of 192 is four times
// the 48 pixels to which that format pads its rows.
const Route kRoutes[] = {
    {"RGB8", ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_RGB, 160, 96},
    {"YUV420 converter", ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_YUV420, 160, 96},
    {"V210", ZEPHLANE_FORMAT_V210, ZEPHLANE_FORMAT_COMP_10_YUV422, 192, 96},
    {"RGB16", ZEPHLANE_FORMAT_RGB48, ZEPHLANE_FORMAT_COMP_14_RGB, 160, 96},
    {"Alpha", ZEPHLANE_FORMAT_BGRA, ZEPHLANE_FORMAT_COMP_RGBA, 160, 96},
};
// Frames 0 and 1 may allocate. Frames 2, 3 and 4 are counted.
constexpr int kWarmUp = 2, kCounted = 3, kFrames = kWarmUp + kCounted;

// a frame of its own per index, so that every frame gets other code tables
void Fill(HostFrame& f, int frame) {
    // The cast keeps the low byte of the sum. The frame number changes the slope of the ramp, 3/7
    // for frame 0 and 4/7 for frame 1, and also where the multiplicative hash starts.
    for (size_t i = 0; i < f.bytes.size(); ++i)
        f.bytes[i] = uint8_t((i * (3 + frame)) / 7 + (i >> 8) + (((i + size_t(frame) * 977) * 2654435761u) >> 29));
}

// One handle serves compression and decompression. The fixture makes all host frames before a test
// body runs, so their buffers stay out of the count.
class FrameAllocation : public testing::TestWithParam<std::tuple<Route, int32_t>> {
protected:
    void SetUp() override {
        ASSERT_EQ(zephlane_library_init(), 0);
        ASSERT_EQ(zephlane_open(&h_), 0);
        ASSERT_EQ(zephlane_set_param_value(h_, ZEPHLANE_PARAM_NUM_THREADS, std::get<1>(GetParam())), 0);
        const Route& r = std::get<0>(GetParam());
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_TRUE(MakeHostFrame(h_, r.host, r.w, r.h, src_[i]));
            Fill(src_[i], i);
        }
        ASSERT_TRUE(MakeHostFrame(h_, r.host, r.w, r.h, dst_));
    }
    void TearDown() override {
        zephlane_close(h_);
        zephlane_library_close();
    }
    void BeginCompress() {
        const Route& r = std::get<0>(GetParam());
        ZephlaneFrameType in{r.w, r.h, r.host}, c{0, 0, r.comp};
        const void* hdr = nullptr;
        int32_t hs = 0, maxFrame = 0;
        ASSERT_EQ(zephlane_compress_begin(h_, &in, &c, &hdr, &hs, &maxFrame), 0);
        // The header is copied because hdr points to memory this test doesn't own, and
        // decompression needs it after zephlane_compress_end.
        header_.assign(static_cast<const uint8_t*>(hdr), static_cast<const uint8_t*>(hdr) + hs);
        // Each buffer gets its full bound now, so the counted loop only writes into storage that
        // exists.
        for (auto& f : frames_)
            f.assign(size_t(maxFrame), 0);
    }

    int32_t h_ = 0;
    HostFrame src_[kFrames], dst_;
    std::vector<uint8_t> header_, frames_[kFrames];
    int32_t sizes_[kFrames] = {};
};

TEST_P(FrameAllocation, CompressAllocatesNothingAfterWarmUp) {
    BeginCompress();
    int64_t before = 0;
    for (int i = 0; i < kFrames; ++i) {
        // The count is read just before frame 2, which leaves the two warm-up frames out of the
        // difference.
        if (i == kWarmUp)
            before = AllocationCount();
        ASSERT_EQ(zephlane_compress(h_, &src_[i].planes, frames_[i].data(), &sizes_[i]), 0);
    }
    const int64_t allocations = AllocationCount() - before;
    EXPECT_EQ(allocations, 0) << "per frame: " << double(allocations) / kCounted;
}

TEST_P(FrameAllocation, DecompressAllocatesNothingAfterWarmUp) {
    BeginCompress();
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(zephlane_compress(h_, &src_[i].planes, frames_[i].data(), &sizes_[i]), 0);
    ASSERT_EQ(zephlane_compress_end(h_), 0);
    const Route& r = std::get<0>(GetParam());
    ZephlaneFrameType out{0, 0, r.host};
    ASSERT_EQ(zephlane_decompress_begin(h_, header_.data(), int32_t(header_.size()), &out, nullptr), 0);
    int64_t before = 0;
    // Results are stored and checked after the final count is read, so no assertion runs within
    // the counted span.
    int32_t results[kFrames] = {};
    for (int i = 0; i < kFrames; ++i) {
        if (i == kWarmUp)
            before = AllocationCount();
        results[i] = zephlane_decompress(h_, frames_[i].data(), sizes_[i], &dst_.planes);
    }
    const int64_t allocations = AllocationCount() - before;
    for (int i = 0; i < kFrames; ++i)
        EXPECT_EQ(results[i], 0) << "frame " << i;
    EXPECT_EQ(allocations, 0) << "per frame: " << double(allocations) / kCounted;
}

// Five routes with one and four threads give ten cases for each test.
INSTANTIATE_TEST_SUITE_P(Routes, FrameAllocation, testing::Combine(testing::ValuesIn(kRoutes), testing::Values(1, 4)),
                         [](const testing::TestParamInfo<std::tuple<Route, int32_t>>& i) {
                             return CaseName(std::get<0>(i.param).name) + "_Threads" +
                                    std::to_string(std::get<1>(i.param));
                         });

} // namespace
