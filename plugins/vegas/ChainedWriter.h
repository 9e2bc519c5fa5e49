// Chunk writes of a render on a thread of their own, in the order they were
// started. Each of a few slots (the two video buffers, the audio buffer)
// holds at most one write; waiting for a slot rethrows the first failure of
// any write, and a failure makes every later write fail the same way.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "AviWriter.h"

namespace vegas {

class ChainedWriter {
public:
    static constexpr int kSlots = 3;

    explicit ChainedWriter(AviWriter& writer);
    ~ChainedWriter();  // waits for every write, errors swallowed
    ChainedWriter(const ChainedWriter&) = delete;
    ChainedWriter& operator=(const ChainedWriter&) = delete;

    // The slot must have no write pending (wait first); data stays untouched
    // until the write is done.
    void start(int slot, uint64_t stream, const void* data, uint32_t size, uint32_t duration, bool key);
    // Waits for the slot's write; rethrows a failure.
    void wait(int slot);
    void waitAll();

private:
    struct Job {
        uint64_t stream = 0;
        const void* data = nullptr;
        uint32_t size = 0;
        uint32_t duration = 0;
        bool key = false;
        int slot = 0;
    };
    void run();

    AviWriter& writer_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::array<Job, kSlots> queue_{};
    int head_ = 0;
    int count_ = 0;
    std::array<bool, kSlots> pending_{};
    std::exception_ptr error_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace vegas
