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
