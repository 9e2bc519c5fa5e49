#pragma once
// Thin layer over the operating system's locks, events, threads and clocks.
#include <cstdint>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#endif

namespace zl::platform {

// A non-recursive mutual-exclusion lock (a critical section on Windows).
class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void Acquire();
    void Release();

private:
#if defined(_WIN32)
    CRITICAL_SECTION cs_;
#else
    std::mutex m_;
#endif
};

class LockGuard {
public:
    explicit LockGuard(Lock& l) : l_(l) { l_.Acquire(); }
    ~LockGuard() { l_.Release(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock& l_;
};

// An event in the Windows sense: manual reset stays signalled once set,
// auto reset releases one waiter and clears itself.
class Event {
public:
    Event(bool manualReset, bool initiallySignalled);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    bool Valid() const;
    void Set();
    void Wait();
#if defined(_WIN32)
    HANDLE Handle() const { return h_; }
#endif

private:
#if defined(_WIN32)
    HANDLE h_ = nullptr;
#else
    std::mutex m_;
    std::condition_variable cv_;
    bool signalled_;
    bool manual_;
#endif
};

// gives the rest of the time slice to another ready thread
void YieldThread();
int32_t ProcessorCount();
int64_t CounterNow();
int64_t CounterFrequency();

} // namespace zl::platform
