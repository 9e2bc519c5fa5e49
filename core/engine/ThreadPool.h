#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Platform.h"

namespace zl {

namespace threading {

// A parallel loop's work item: run(index, threadIndex) for index 0..count-1.
// The first exception an index throws ends the loop: no thread takes another
// index, and the owner rethrows it once every thread has left the loop.
class Work {
public:
    explicit Work(int32_t n) : count(n) {}
    virtual ~Work() = default;
    virtual void run(int32_t index, int32_t threadIndex) = 0;

    // keeps the first exception and closes the remaining indices
    void Fail(std::exception_ptr e) noexcept;
    void RethrowIfFailed() {
        if (error)
            std::rethrow_exception(error);
    }

    int32_t count;
    std::atomic<int32_t> next{-1};
    std::atomic<bool> failed{false};
    std::exception_ptr error; // written once, by the thread that set failed
};

template <typename F>
class WorkT final : public Work {
public:
    WorkT(int32_t n, F f) : Work(n), fn_(std::move(f)) {}
    void run(int32_t index, int32_t threadIndex) override { fn_(index, threadIndex); }

private:
    F fn_;
};

template <typename F>
WorkT<F> MakeWork(int32_t count, F f) {
    return WorkT<F>(count, std::move(f));
}

// Tasks that must all be done before the items of a loop go on: the first
// threads into the items run them, each task once, and every item waits
// until all are done. A task that throws counts as done: its exception goes
// on, and every item that waited rethrows it.
class Prelude {
public:
    explicit Prelude(int32_t n) : count_(n) {}

    template <typename F>
    void Run(F task) {
        for (int32_t i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
            try {
                task(i);
            } catch (...) {
                if (!failed_.exchange(true, std::memory_order_relaxed))
                    error_ = std::current_exception();
                done_.fetch_add(1, std::memory_order_release);
                throw;
            }
            done_.fetch_add(1, std::memory_order_release);
        }
        if (done_.load(std::memory_order_acquire) < count_)
            Wait();
        // every task is done here, the failed one's error_ published by its
        // done_ increment
        if (failed_.load(std::memory_order_relaxed))
            std::rethrow_exception(error_);
    }

private:
    void Wait() const;

    const int32_t count_;
    std::atomic<int32_t> next_{0};
    std::atomic<int32_t> done_{0};
    std::atomic<bool> failed_{false};
    std::exception_ptr error_;
};

} // namespace threading

struct PoolWorker;

// Runs the indices of a work item on the calling thread (thread index 0) and
// n - 1 persistent workers (thread indices 1..n-1). One owner thread at a time.
// ParallelFor returns only after every thread has left the loop; it then
// rethrows the first exception of an index, and the pool stays usable.
class ThreadPool {
public:
    static constexpr int32_t kMaxThreads = 64;

    ThreadPool();
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void SetThreadCount(int32_t n);
    int32_t GetThreadCount() const { return threadCount_; }
    // Workers actually running (fewer than thread count - 1 only when the
    // system refused to create some).
    int32_t WorkerCount() const { return int32_t(workers_.size()); }
    void StartWorkers();
    void StopWorkers();
    void EnsureWorkers();
    void ParallelFor(threading::Work& work);

    template <typename F>
    void ParallelFor(int32_t count, F f) {
        auto w = threading::MakeWork(count, std::move(f));
        ParallelFor(w);
    }

    static int32_t GetProcessorCount();

    // body of a worker thread
    void WorkerMain(PoolWorker& w);

private:
    static void RunItems(threading::Work& work, int32_t threadIndex);
    // waits until the generation differs from seen; returns the new one
    uint32_t AwaitGeneration(PoolWorker& w, uint32_t seen);
    void Publish(int32_t count);
    // wakes up to n sleeping workers not yet woken for this loop
    void WakeSome(int32_t n);
    void AwaitWorkers();

    std::vector<std::unique_ptr<PoolWorker>> workers_;
    int32_t threadCount_;
    threading::Work* currentWork_ = nullptr;
    // Hand-off: the owner publishes a loop by raising the generation; workers
    // spin on it for a short while after a loop, then sleep on their event.
    // state_: generation (high 32 bits), closed flag, workers inside the loop.
    static constexpr uint64_t kClosed = uint64_t(1) << 31;
    static constexpr uint64_t kActiveMask = kClosed - 1;
    static uint32_t Generation(uint64_t state) { return uint32_t(state >> 32); }
    std::atomic<uint64_t> state_{0};
    std::atomic<bool> stopping_{false};
    // Sleeping workers wake in a cascade: the owner wakes four, each woken
    // worker four more, until wakeLimit_ workers have been looked at. Waking
    // a sleeping processor takes longer than the call that wakes it, so a
    // tree reaches every worker sooner than the owner alone.
    static constexpr int32_t kWakeFanOut = 4;
    std::atomic<int32_t> wakeNext_{0};
    std::atomic<int32_t> wakeLimit_{0};
    std::atomic<bool> ownerAsleep_{false};
    platform::Event ownerWake_{false, false};
    // more threads than processors: nobody spins
    bool spin_ = true;
    // set when the last start could not create every worker, so that loops
    // run with the workers that exist instead of retrying each time
    bool startShort_ = false;
};

} // namespace zl
