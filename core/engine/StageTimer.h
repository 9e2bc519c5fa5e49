#pragma once
#include <cstdint>
#include <vector>

#include "engine/Platform.h"

namespace zl {

// Timing record of one stage on one thread; a disabled timer measures nothing.
struct StageTimer {
    int64_t frequency = 0;
    int64_t start = 0;
    int64_t end = 0;
    int64_t minimum = 0;
    int64_t maximum = 0;
    int64_t total = 0;
    int64_t count = 0;
    bool disabled = true;

    static StageTimer Create(bool disabled) {
        StageTimer t;
        t.frequency = platform::CounterFrequency();
        t.disabled = disabled;
        return t;
    }
    void Start() {
        if (!disabled)
            start = platform::CounterNow();
    }
    void Stop() {
        if (disabled)
            return;
        end = platform::CounterNow();
        Record(end - start);
    }
    // statistics update for an interval of ticks
    void Record(int64_t ticks) {
        int64_t d = frequency > 0 ? ticks * 1000000 / frequency : 0;
        if (minimum == 0 || d < minimum)
            minimum = d;
        if (d > maximum)
            maximum = d;
        total += d;
        count += 1;
    }
};

inline void StopTimer(StageTimer* t) {
    if (t)
        t->Stop();
}

struct ProfileStage {
    const char* name = nullptr;
    std::vector<StageTimer> timers;
};

enum ProfileStageId : int32_t {
    STAGE_HUFFTABLES_INIT_COMP = 0,
    STAGE_HUFFTABLES_INIT_DECOMP = 1,
    STAGE_COMPRESS_FINALIZE = 2,
    STAGE_DECORRSPLIT = 3,
    STAGE_CONVERT = 4,
    STAGE_UNUSED = 5,
    STAGE_CALC_PREDICT_SCORES = 6,
    STAGE_PREDICT = 7,
    STAGE_CALC_FREQ = 8,
    STAGE_HUFFENCODE = 9,
    STAGE_HUFFDECODE = 10,
    STAGE_UNPREDICT = 11,
    STAGE_UNDECORRJOIN = 12,
    STAGE_COUNT = 13,
};

// The engine's stage table: names set, no timers until ResetTimers.
class ProfileStages {
public:
    ProfileStages();
    // one fresh disabled timer per pool thread in every stage
    void ResetTimers(int32_t threadCount);
    ProfileStage& operator[](int32_t i) { return stages_[i]; }
    const ProfileStage& operator[](int32_t i) const { return stages_[i]; }
    // a thread without a timer of its own gets a disabled scratch timer
    StageTimer& Timer(int32_t stage, int32_t thread) {
        auto& t = stages_[stage].timers;
        if (thread >= 0 && size_t(thread) < t.size())
            return t[size_t(thread)];
        thread_local StageTimer scratch;
        scratch.disabled = true;
        return scratch;
    }

private:
    ProfileStage stages_[STAGE_COUNT];
};

// Times one stage on one thread for the lifetime of the object.
class ScopedStage {
public:
    ScopedStage(ProfileStages& s, int32_t stage, int32_t thread) : t_(s.Timer(stage, thread)) { t_.Start(); }
    ~ScopedStage() { t_.Stop(); }
    ScopedStage(const ScopedStage&) = delete;
    ScopedStage& operator=(const ScopedStage&) = delete;

private:
    StageTimer& t_;
};

} // namespace zl
