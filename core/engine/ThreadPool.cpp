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
    platform::Event finished{false, false};
    platform::Event exited{true, false};
#if defined(_WIN32)
    HANDLE thread = nullptr;
#else
    std::thread thread;
#endif
};

namespace {

inline void CpuRelax(uint32_t& spins) {
    if (++spins < 4096) {
#if defined(_WIN32)
        YieldProcessor();
#else
        _mm_pause();
#endif
    } else {
        // more threads than processors: let the others reach their wait
        std::this_thread::yield();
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

void ThreadPool::RunItems(threading::Work& work, int32_t threadIndex) {
    for (int32_t i = work.next.fetch_add(1) + 1; i < work.count; i = work.next.fetch_add(1) + 1)
        work.run(i, threadIndex);
}

void ThreadPool::WorkerMain(PoolWorker& w) {
    for (;;) {
        ready_.fetch_add(1);
        go_.Wait();
        if (command_ == 1)
            break;
        if (command_ == 2)
            RunItems(*currentWork_, w.index);
        w.finished.Set();
        done_.Wait();
    }
    w.finished.Set();
    w.exited.Set();
}

void ThreadPool::WaitReady() {
    uint32_t spins = 0;
    const int32_t n = int32_t(workers_.size());
    while (ready_.load() < n)
        CpuRelax(spins);
}

void ThreadPool::StartWorkers() {
    StopWorkers();
    ready_ = 0;
    startShort_ = false;
    workers_.reserve(size_t(threadCount_ - 1));
    for (int32_t i = 1; i < threadCount_; ++i) {
        auto w = std::make_unique<PoolWorker>();
        w->index = i;
        w->pool = this;
        if (!w->finished.Valid() || !w->exited.Valid()) {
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
        finishedEvents_.push_back(&w->finished);
        workers_.push_back(std::move(w));
    }
    // one empty cycle so every worker is known to be waiting on go
    WaitReady();
    ready_ = 0;
    done_.Reset();
    command_ = 0;
    go_.Set();
    if (!workers_.empty())
        platform::WaitAll(finishedEvents_.data(), int(finishedEvents_.size()));
    go_.Reset();
    done_.Set();
}

void ThreadPool::StopWorkers() {
    if (!workers_.empty()) {
        // every worker is waiting on go (or about to)
        WaitReady();
        command_ = 1;
        go_.Set();
        for (auto& w : workers_) {
#if defined(_WIN32)
            if (w->thread) {
                HANDLE hs[2] = {w->thread, w->exited.Handle()};
                WaitForMultipleObjects(2, hs, FALSE, INFINITE);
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
    finishedEvents_.clear();
    ready_ = 0;
    go_.Reset();
    command_ = 0;
}

void ThreadPool::EnsureWorkers() {
    if (int32_t(workers_.size()) != threadCount_ - 1 && !startShort_)
        StartWorkers();
}

void ThreadPool::ParallelFor(threading::Work& work) {
    EnsureWorkers();
    currentWork_ = &work;
    WaitReady();
    ready_ = 0;
    done_.Reset();
    command_ = 2;
    go_.Set();
    RunItems(work, 0);
    if (!workers_.empty())
        platform::WaitAll(finishedEvents_.data(), int(finishedEvents_.size()));
    go_.Reset();
    done_.Set();
    currentWork_ = nullptr;
}

} // namespace zl
