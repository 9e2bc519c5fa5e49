// The driver's threads (the engine's workers, the notification icon's thread)
// as an application meets them: none runs on once the call that ends it has
// returned, however the state changes the thread count in between.
#include <windows.h>

#include <tlhelp32.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DriverHarness.h"

namespace {

using namespace zltest;

constexpr DWORD kY8 = 0x20203859; // "Y8  "
constexpr int32_t kDefaultState[11] = {202, 1, 1, 4, 2, -1, 0, 2, 0, 1, 0};

// Sets the encoder's thread count (0: one per processor) and compresses a
// greyscale frame, which starts the workers at that count and the icon.
bool CompressWithThreads(HIC hic, int32_t threads, bool end) {
    int32_t state[11];
    std::memcpy(state, kDefaultState, sizeof state);
    state[1] = threads > 0 ? threads : 1;
    state[2] = threads > 0 ? 0 : 1;
    if (ICSendMessage(hic, ICM_SETSTATE, reinterpret_cast<DWORD_PTR>(state), sizeof state) != 44)
        return false;
    const int32_t w = 128, h = 112;
    std::vector<uint8_t> pixels(size_t(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7 + i / w);
    BITMAPINFOHEADER in = Bitmap(kY8, 8, w, h, DWORD(pixels.size()));
    Format out;
    if (ICCompressGetFormat(hic, &in, out.h()) != ICERR_OK)
        return false;
    std::vector<uint8_t> frame(out.h()->biSizeImage);
    if (ICCompress(hic, 0, out.h(), frame.data(), &in, pixels.data(), nullptr, nullptr, 0, 0, 0, nullptr,
                   nullptr) != ICERR_OK)
        return false;
    return !end || ICCompressEnd(hic) == ICERR_OK;
}

TEST(VfwDriverThreads, NoThreadOutlivesTheEndOrTheClose) {
    {
        // one cycle first, so that what the system and the test framework
        // start once (the latter for its traces) has started
        SCOPED_TRACE("first cycle");
        HIC first = OpenCodec("Z8G0", false, ICMODE_COMPRESS);
        ASSERT_TRUE(first);
        ASSERT_TRUE(CompressWithThreads(first, 0, true));
        ICClose(first);
    }
    const DWORD before = ThreadCount();
    ASSERT_GT(before, 0u);

    // thread counts in turn: the workers are stopped and started anew at
    // each change, the icon's thread at every session
    const int32_t counts[] = {0, 3, 1, 2, 0, 4};
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        HIC hic = OpenCodec("Z8G0", false, ICMODE_COMPRESS);
        ASSERT_TRUE(hic);
        DWORD withOneWorker = 0;
        for (int32_t threads : counts) {
            SCOPED_TRACE(threads);
            ASSERT_TRUE(CompressWithThreads(hic, threads, true));
            if (threads == 2)
                withOneWorker = ThreadCount();
        }
        // after the end of a session at two threads only its one worker runs
        EXPECT_EQ(withOneWorker, before + 1);
        // a session left running at the close: the close ends it
        ASSERT_TRUE(CompressWithThreads(hic, counts[round % 6], false));
        EXPECT_EQ(ICClose(hic), ICERR_OK);
        EXPECT_EQ(ThreadCount(), before) << "threads still running after the close";
    }
}

} // namespace
