/*
 * Names the profile stages and sizes their per-thread timers; until ResetTimers runs, every Timer
 * lookup lands on the scratch timer.
 */
#include "engine/StageTimer.h"

namespace zl {

ProfileStages::ProfileStages() {
    static const char* const kNames[STAGE_COUNT] = {
        "hufftables init comp", "hufftables init decomp", "compress finalize", "decorrsplit", "convert", nullptr,
        "calc predict scores", "predict", "calc freq", "huffencode", "huffdecode", "unpredict", "undecorrjoin"};
    for (int i = 0; i < STAGE_COUNT; ++i)
        stages_[i].name = kNames[i];
}

void ProfileStages::ResetTimers(int32_t threadCount) {
    // A count of zero or below still leaves one timer, for thread 0.
    for (auto& s : stages_)
        s.timers.assign(size_t(threadCount > 0 ? threadCount : 1), StageTimer::Create(true));
}

} // namespace zl
