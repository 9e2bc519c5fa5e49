#include "engine/ThreadPool.h"

#include <algorithm>
#include <thread>

#if defined(_WIN32)
#include <process.h>
#else
#include <emmintrin.h>
#endif

namespace zl {

struct PoolWorker {
    int32_t index = 0;
    ThreadPool* pool = nullptr;
    uint32_t firstGeneration = 0; // the generation before its first loop
    std::atomic<bool> asleep{false};
    platform::Event wake{false, false};
#if defined(_WIN32)
    HANDLE thread = nullptr;
#else
    std::thread thread;
#endif
};

namespace {

inline void CpuPause() {
#if defined(_WIN32)
    YieldProcessor();
#else
    _mm_pause();
#endif
}

// Loops published by every pool of the process. A worker spins only while
// no pool publishes: when another pool's loop starts (a decoder after an
// encoder, say), the spinning workers of this one would take processors
// from it, so they go to sleep.
std::atomic<uint64_t> loopsPublished{0};

// How long a thread spins for the next hand-off before it sleeps: loops of
// one frame follow each other within this time.
int64_t SpinTicks() {
    static const int64_t ticks = platform::CounterFrequency() / 5000; // 200 us
    return ticks;
}

// Spins until done() holds or the spin time is over; true when done.
template <typename F>
bool SpinUntil(F done) {
    if (done())
        return true;
    const int64_t until = platform::CounterNow() + SpinTicks();
    for (;;) {
        for (int k = 0; k < 64; ++k) {
            CpuPause();
            if (done())
                return true;
        }
        if (platform::CounterNow() > until)
            return false;
    }
}

} // namespace

#if defined(_WIN32)
static unsigned __stdcall ThreadProc(void* arg) {
    // hold the module loaded while this thread runs
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ThreadProc), &self);
    auto* w = static_cast<PoolWorker*>(arg);
    w->pool->WorkerMain(*w);
    if (self)
        FreeLibraryAndExitThread(self, 0);
    return 0;
}
#endif

ThreadPool::ThreadPool() : threadCount_(std::clamp(GetProcessorCount(), 1, kMaxThreads)) {}

ThreadPool::~ThreadPool() { StopWorkers(); }

int32_t ThreadPool::GetProcessorCount() { return platform::ProcessorCount(); }

void ThreadPool::SetThreadCount(int32_t n) {
    if (n <= 0)
        n = GetProcessorCount();
    threadCount_ = std::clamp(n, 1, kMaxThreads);
    startShort_ = false;
}

void threading::Work::Fail(std::exception_ptr e) noexcept {
    if (!failed.exchange(true, std::memory_order_acq_rel))
        error = std::move(e);
    // no index is handed out from here on
    next.store(count, std::memory_order_release);
}

void ThreadPool::RunItems(threading::Work& work, int32_t threadIndex) {
    for (int32_t i = work.next.fetch_add(1) + 1; i < work.count; i = work.next.fetch_add(1) + 1) {
        try {
            work.run(i, threadIndex);
        } catch (...) {
            work.Fail(std::current_exception());
            return;
        }
    }
}

uint32_t ThreadPool::AwaitGeneration(PoolWorker& w, uint32_t seen) {
    auto changed = [&] { return Generation(state_.load(std::memory_order_acquire)) != seen; };
    // A loop of this pool raises the count after the generation, so a raised
    // count without a new generation is another pool's loop. The count is
    // read first: a loop of this pool published after it ends the spin.
    const uint64_t published = loopsPublished.load(std::memory_order_acquire);
    bool ready = changed();
    if (!ready && spin_) {
        SpinUntil([&] { return loopsPublished.load(std::memory_order_acquire) != published; });
        ready = changed();
    }
    if (!ready) {
        for (;;) {
            // announce the sleep, then look again: the owner raises the
            // generation before it reads the flag (both sequentially
            // consistent), so one of the two sees the other
            w.asleep.store(true);
            if (Generation(state_.load()) != seen) {
                w.asleep.store(false);
                break;
            }
            w.wake.Wait();
            w.asleep.store(false);
            if (changed()) {
                WakeSome(kWakeFanOut);
                break;
            }
        }
    }
    return Generation(state_.load(std::memory_order_acquire));
}

void ThreadPool::WorkerMain(PoolWorker& w) {
    uint32_t seen = w.firstGeneration;
    for (;;) {
        seen = AwaitGeneration(w, seen);
        if (stopping_.load(std::memory_order_acquire))
            break;
        // join the loop of this generation unless the owner has closed it:
        // a worker that comes late does not hold the owner up
        uint64_t st = state_.load(std::memory_order_acquire);
        bool joined = false;
        while (Generation(st) == seen && !(st & kClosed)) {
            if (state_.compare_exchange_weak(st, st + 1, std::memory_order_acq_rel)) {
                joined = true;
                break;
            }
        }
        if (!joined)
            continue;
        RunItems(*currentWork_, w.index);
        const uint64_t before = state_.fetch_sub(1, std::memory_order_acq_rel);
        if ((before & kClosed) && (before & kActiveMask) == 1 && ownerAsleep_.exchange(false))
            ownerWake_.Set();
    }
}

void ThreadPool::Publish(int32_t count) {
    const uint64_t next = uint64_t(Generation(state_.load()) + 1) << 32;
    state_.store(next);
    loopsPublished.fetch_add(1, std::memory_order_acq_rel);
    // after the store: whoever clears a worker's sleep flag from here on has
    // seen the new generation, and a worker that goes to sleep later sees it
    wakeLimit_.store(std::min(count, int32_t(workers_.size())));
    wakeNext_.store(0);
    WakeSome(kWakeFanOut);
}

void ThreadPool::WakeSome(int32_t n) {
    while (n > 0) {
        const int32_t i = wakeNext_.fetch_add(1);
        if (i >= wakeLimit_.load())
            return;
        PoolWorker& w = *workers_[size_t(i)];
        if (w.asleep.exchange(false)) {
            w.wake.Set();
            --n;
        }
    }
}

void threading::Prelude::Wait() const {
    auto done = [&] { return done_.load(std::memory_order_acquire) >= count_; };
    while (!SpinUntil(done))
        platform::YieldThread();
}

void ThreadPool::AwaitWorkers() {
    // every item is taken once the owner's own RunItems returns; close the
    // loop to latecomers, then wait for the workers inside it
    state_.fetch_or(kClosed, std::memory_order_acq_rel);
    auto done = [&] { return (state_.load(std::memory_order_acquire) & kActiveMask) == 0; };
    if (spin_ && SpinUntil(done))
        return;
    for (;;) {
        ownerAsleep_.store(true);
        if (done()) {
            // a worker that saw the flag sets the event anyway: take it
            if (!ownerAsleep_.exchange(false))
                ownerWake_.Wait();
            return;
        }
        ownerWake_.Wait();
        if (done())
            return;
    }
}

void ThreadPool::StartWorkers() {
    StopWorkers();
    startShort_ = false;
    spin_ = threadCount_ <= GetProcessorCount();
    workers_.reserve(size_t(threadCount_ - 1));
    const uint32_t seen = Generation(state_.load());
    stopping_ = false;
    for (int32_t i = 1; i < threadCount_; ++i) {
        auto w = std::make_unique<PoolWorker>();
        w->index = i;
        w->pool = this;
        w->firstGeneration = seen;
        if (!w->wake.Valid()) {
            startShort_ = true;
            break;
        }
#if defined(_WIN32)
        w->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ThreadProc, w.get(), 0, nullptr));
        if (!w->thread) {
            startShort_ = true;
            break;
        }
#else
        try {
            PoolWorker* raw = w.get();
            w->thread = std::thread([this, raw] { WorkerMain(*raw); });
        } catch (...) {
            startShort_ = true;
            break;
        }
#endif
        workers_.push_back(std::move(w));
    }
}

// Every worker is waited for until its thread has ended, not only until it
// has left WorkerMain: a thread still on its way out may drop the last
// reference to this module and unload it, and that unload (the module's
// detach, its thread-exit work) would then run beside whatever the owner does
// next, such as loading the module again. So this is never called under the
// loader lock (from DllMain), where ending threads would wait for it.
void ThreadPool::StopWorkers() {
    if (!workers_.empty()) {
        stopping_ = true;
        Publish(int32_t(workers_.size()));
        for (auto& w : workers_) {
#if defined(_WIN32)
            if (w->thread) {
                WaitForSingleObject(w->thread, INFINITE);
                CloseHandle(w->thread);
                w->thread = nullptr;
            }
#else
            if (w->thread.joinable())
                w->thread.join();
#endif
        }
    }
    workers_.clear();
    stopping_ = false;
}

void ThreadPool::EnsureWorkers() {
    if (int32_t(workers_.size()) != threadCount_ - 1 && !startShort_)
        StartWorkers();
}

void ThreadPool::ParallelFor(threading::Work& work) {
    EnsureWorkers();
    if (workers_.empty() || work.count <= 1) {
        RunItems(work, 0);
        work.RethrowIfFailed();
        return;
    }
    currentWork_ = &work;
    Publish(work.count - 1);
    RunItems(work, 0);
    AwaitWorkers();
    currentWork_ = nullptr;
    work.RethrowIfFailed();
}

} // namespace zl
