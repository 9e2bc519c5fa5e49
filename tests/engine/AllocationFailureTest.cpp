// Allocations that fail inside a begin, a compress or a decompress, on the
// calling thread or on a pool worker: the call answers ZEPHLANE_ERROR, and the
// same handle then begins, compresses and decodes as if nothing had happened.
#include <gtest/gtest.h>

#include "api/ApiTestUtil.h"
#include "support/AllocationHooks.h"

namespace {

using namespace zltest;

using Route = RouteCase;

// a converter route, a 10-bit route and a four-plane route
const Route kRoutes[] = {
    {"BGRX to 4:2:0", ZEPHLANE_FORMAT_BGRX, ZEPHLANE_FORMAT_COMP_YUV420, 96, 64},
    {"V210 to 10-bit 4:2:2", ZEPHLANE_FORMAT_V210, ZEPHLANE_FORMAT_COMP_10_YUV422, 96, 64},
    {"BGRA to RGBA", ZEPHLANE_FORMAT_BGRA, ZEPHLANE_FORMAT_COMP_RGBA, 64, 64},
};

// Each byte depends on its index alone, so every fill of an equal buffer gives the same picture.
void Fill(HostFrame& f) {
    for (size_t i = 0; i < f.bytes.size(); ++i)
        f.bytes[i] = uint8_t((i * 5) / 7 + (i >> 8) + ((i * 2654435761u) >> 29));
}

// SetUp records a header, a compressed frame and a decoded picture with no failure armed. Each
// pass then opens its own handle, arms a failure, makes the calls, and compares whatever succeeds
// with those references.
class AllocationFailure : public testing::TestWithParam<Route> {
protected:
    void SetUp() override {
        ASSERT_EQ(zephlane_library_init(), 0);
        const Route& r = GetParam();
        int32_t h = Open();
        ASSERT_TRUE(MakeHostFrame(h, r.host, r.w, r.h, src_));
        Fill(src_);
        ASSERT_EQ(Begin(h), 0);
        int32_t size = 0;
        // maxFrame_ was set by the Begin just above; the buffer gets that size and is cut to the
        // real length after the call.
        frame_.assign(size_t(maxFrame_), 0);
        ASSERT_EQ(zephlane_compress(h, &src_.planes, frame_.data(), &size), 0);
        frame_.resize(size_t(size));
        ASSERT_EQ(zephlane_compress_end(h), 0);
        ZephlaneFrameType out{0, 0, r.host};
        ASSERT_TRUE(MakeHostFrame(h, r.host, r.w, r.h, decoded_));
        ASSERT_EQ(zephlane_decompress_begin(h, header_.data(), int32_t(header_.size()), &out, nullptr), 0);
        ASSERT_EQ(zephlane_decompress(h, frame_.data(), int32_t(frame_.size()), &decoded_.planes), 0);
        zephlane_close(h);
    }
    void TearDown() override { zephlane_library_close(); }

    int32_t Open() {
        int32_t h = 0;
        EXPECT_EQ(zephlane_open(&h), 0);
        // Several threads are asked for so that allocations can also happen, and fail, away from
        // the calling thread.
        EXPECT_EQ(zephlane_set_param_value(h, ZEPHLANE_PARAM_NUM_THREADS, 4), 0);
        return h;
    }
    int32_t Begin(int32_t h) {
        const Route& r = GetParam();
        ZephlaneFrameType in{r.w, r.h, r.host}, c{0, 0, r.comp};
        const void* hdr = nullptr;
        int32_t hs = 0;
        const int32_t result = zephlane_compress_begin(h, &in, &c, &hdr, &hs, &maxFrame_);
        // The header is copied out at once, so decompression can later run on another handle. A
        // failed begin leaves the earlier copy in place.
        if (result == 0)
            header_.assign(static_cast<const uint8_t*>(hdr), static_cast<const uint8_t*>(hdr) + hs);
        return result;
    }
    // compresses on a compressing handle; the frame must be the reference one
    void CompressAgain(int32_t h) {
        std::vector<uint8_t> out(size_t(maxFrame_), 0);
        int32_t size = 0;
        ASSERT_EQ(zephlane_compress(h, &src_.planes, out.data(), &size), 0);
        out.resize(size_t(size));
        // Compares length and every byte, so the output must not depend on how the work was spread
        // over the threads.
        EXPECT_EQ(out, frame_);
    }
    void DecodeAgain(int32_t h, HostFrame& dst) {
        ASSERT_EQ(zephlane_decompress(h, frame_.data(), int32_t(frame_.size()), &dst.planes), 0);
        EXPECT_EQ(std::memcmp(dst.planes.plane[0].data, decoded_.planes.plane[0].data, size_t(src_.Total())), 0);
    }

    // One pass at one arming; false once no allocation failed.
    bool CompressPass(bool offThread, int64_t n) {
        const int32_t h = Open();
        int32_t frameSize = 0;
        // The handle and this buffer are made before arming, so the test's own allocations do not
        // use up the countdown. The header copy inside Begin fits the capacity left from SetUp.
        std::vector<uint8_t> out(frame_.size() + (1 << 20));
        offThread ? ArmOffThread() : ArmCountdown(n);
        const int32_t begun = Begin(h);
        // After a failed begin nothing is compressed and coded stays 0, so begun has to be looked
        // at first below.
        const int32_t coded = begun == 0 ? zephlane_compress(h, &src_.planes, out.data(), &frameSize) : 0;
        // Disarmed before the first EXPECT, because the checks and the calls that follow may
        // allocate themselves. The result tells whether a failure really took place.
        const bool failed = Disarm();
        if (!failed) {
            EXPECT_EQ(begun, 0);
            EXPECT_EQ(coded, 0);
        } else if (begun != 0) {
            EXPECT_EQ(begun, ZEPHLANE_ERROR);
            // This second begin also puts the handle into the compressing state that CompressAgain
            // needs. After a failed compress there is no new begin: the same session must still
            // work.
            EXPECT_EQ(Begin(h), 0) << "a failed begin spoils the next one";
        } else if (coded != 0) {
            EXPECT_EQ(coded, ZEPHLANE_ERROR);
        }
        // a failure the engine absorbs (a worker that did not start) still
        // gives the reference frame
        if (begun == 0 && coded == 0) {
            out.resize(size_t(frameSize));
            EXPECT_EQ(out, frame_);
        }
        // Runs on every path, so even a pass without any failure compresses a second frame on its
        // handle.
        CompressAgain(h);
        zephlane_close(h);
        return failed;
    }
    bool DecompressPass(bool offThread, int64_t n) {
        const int32_t h = Open();
        const Route& r = GetParam();
        HostFrame dst;
        // The destination is allocated before arming, for the same reason as the output buffer in
        // CompressPass.
        EXPECT_TRUE(MakeHostFrame(h, r.host, r.w, r.h, dst));
        ZephlaneFrameType out{0, 0, r.host};
        offThread ? ArmOffThread() : ArmCountdown(n);
        const int32_t begun = zephlane_decompress_begin(h, header_.data(), int32_t(header_.size()), &out, nullptr);
        const int32_t decoded =
            begun == 0 ? zephlane_decompress(h, frame_.data(), int32_t(frame_.size()), &dst.planes) : 0;
        const bool failed = Disarm();
        if (!failed) {
            EXPECT_EQ(begun, 0);
            EXPECT_EQ(decoded, 0);
        } else if (begun != 0) {
            EXPECT_EQ(begun, ZEPHLANE_ERROR);
            // Brings the handle back into the decompressing state for DecodeAgain; a failed
            // decompress has to do without it.
            EXPECT_EQ(zephlane_decompress_begin(h, header_.data(), int32_t(header_.size()), &out, nullptr), 0);
        } else if (decoded != 0) {
            EXPECT_EQ(decoded, ZEPHLANE_ERROR);
        }
        if (begun == 0 && decoded == 0) {
            EXPECT_EQ(std::memcmp(dst.planes.plane[0].data, decoded_.planes.plane[0].data, size_t(src_.Total())), 0);
        }
        DecodeAgain(h, dst);
        zephlane_close(h);
        return failed;
    }

    HostFrame src_, decoded_;
    std::vector<uint8_t> header_, frame_;
    int32_t maxFrame_ = 0;
};

// every allocation up to the 64th, then ever sparser until none fails
int64_t NextCount(int64_t n) { return n < 64 ? n + 1 : n + n / 16; }

TEST_P(AllocationFailure, CompressAnswersErrorAndHandleGoesOn) {
    // Each pass uses a fresh handle and a later failure point: 0, 1 and so on to 64, then 68, 72,
    // 76. The loop ends when n exceeds the allocations made, and the assertion stops it at the
    // first count that breaks something.
    for (int64_t n = 0; CompressPass(false, n); n = NextCount(n))
        ASSERT_FALSE(HasFailure()) << "failed allocation " << n;
    // Off-thread arming takes no count, so one pass is enough. Its return value is dropped, as the
    // pass also holds when no worker allocated anything.
    CompressPass(true, 0);
}

TEST_P(AllocationFailure, DecompressAnswersErrorAndHandleGoesOn) {
    for (int64_t n = 0; DecompressPass(false, n); n = NextCount(n))
        ASSERT_FALSE(HasFailure()) << "failed allocation " << n;
    DecompressPass(true, 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, AllocationFailure, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<Route>& i) { return CaseName(i.param.name); });

} // namespace
