#pragma once
// Load/unload cycles of a module a host loads and frees again: what the
// process holds after each round (private memory, thread-local slots,
// handles, threads) sampled at fixed cycle counts.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zltest {

struct ProcessUse {
    int64_t privateBytes = 0; // committed private memory
    int32_t tlsTaken = 0;     // thread-local slots in use
    int32_t handles = 0;      // -1 when the system cannot tell
    int32_t threads = 0;
};
ProcessUse MeasureProcess();

struct CycleSample {
    int cycle = 0;
    ProcessUse use;
};

// Runs cycle(i) for i = 1..cycles and samples the process after each cycle
// count in samples (ascending). Stops early when a cycle returns false.
// Returns the samples taken; prints one line per sample with the label.
std::vector<CycleSample> RunCycles(const std::string& label, int cycles, const std::vector<int>& samples,
                                   const std::function<bool(int)>& cycle);

// What may differ between the first sample (after the warm-up) and the last:
// empty when the process stayed flat, else one line per quantity that grew.
std::string GrowthReport(const std::vector<CycleSample>& samples, int64_t privateSlack);

} // namespace zltest
