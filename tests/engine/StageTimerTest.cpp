/*
 * Checks how a stage timer gathers intervals, that a disabled one stays untouched, and that the
 * engine keeps one timer per thread for each stage.
 */
#include <gtest/gtest.h>

#include "engine/StageTimer.h"
#include "engine/Engine.h"

using namespace zl;

TEST(StageTimer, MinimumIgnoresZeroIntervals) {
    StageTimer t = StageTimer::Create(false);
    t.frequency = 1000000; // one tick per microsecond
    // A zero interval is counted but never becomes the minimum: 0, 5, 3 and 9 give count 4 and
    // minimum 3.
    t.Record(0);
    EXPECT_EQ(t.minimum, 0);
    t.Record(5);
    EXPECT_EQ(t.minimum, 5);
    t.Record(3);
    t.Record(9);
    EXPECT_EQ(t.minimum, 3);
    EXPECT_EQ(t.maximum, 9);
    EXPECT_EQ(t.total, 17);
    EXPECT_EQ(t.count, 4);
}

TEST(StageTimer, DisabledMeasuresNothing) {
    StageTimer t = StageTimer::Create(true);
    t.Start();
    t.Stop();
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.start, 0);
}

TEST(StageTimer, EngineStagesFollowThreadCount) {
    Zephlane z(true, true);
    EXPECT_STREQ(z.StageTimers()[0].name, "hufftables init comp");
    // Stage 5 has no name, so code that prints names must expect null.
    EXPECT_EQ(z.StageTimers()[5].name, nullptr);
    EXPECT_STREQ(z.StageTimers()[12].name, "undecorrjoin");
    z.SetNumThreads(8);
    for (int s = 0; s < STAGE_COUNT; ++s) {
        ASSERT_EQ(z.StageTimers()[s].timers.size(), 8u);
        for (const auto& t : z.StageTimers()[s].timers)
            EXPECT_TRUE(t.disabled);
    }
}
