/*
 * Maps locks, events, yielding and the clock to Win32 calls on Windows, and to the C++ library and
 * POSIX elsewhere. The non-Windows event is a flag guarded by a mutex, with a condition variable
 * to wake waiters. Counter values mean something as differences divided by CounterFrequency, since
 * the unit depends on the platform.
 */
#include "engine/Platform.h"

#if !defined(_WIN32)
#include <chrono>
#include <sched.h>
#include <unistd.h>
#endif

namespace zl::platform {

#if defined(_WIN32)

Lock::Lock() { InitializeCriticalSection(&cs_); }
Lock::~Lock() { DeleteCriticalSection(&cs_); }
void Lock::Acquire() { EnterCriticalSection(&cs_); }
void Lock::Release() { LeaveCriticalSection(&cs_); }

Event::Event(bool manualReset, bool initiallySignalled)
    : h_(CreateEventW(nullptr, manualReset ? TRUE : FALSE, initiallySignalled ? TRUE : FALSE, nullptr)) {}
Event::~Event() {
    if (h_)
        CloseHandle(h_);
}
// CreateEventW returns null on failure, so this must be checked before Set or Wait is used.
bool Event::Valid() const { return h_ != nullptr; }
void Event::Set() { SetEvent(h_); }
void Event::Wait() { WaitForSingleObject(h_, INFINITE); }

void YieldThread() { SwitchToThread(); }

int32_t ProcessorCount() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    return int32_t(si.dwNumberOfProcessors);
}

int64_t CounterNow() {
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

int64_t CounterFrequency() {
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return v.QuadPart;
}

#else

Lock::Lock() = default;
Lock::~Lock() = default;
void Lock::Acquire() { m_.lock(); }
void Lock::Release() { m_.unlock(); }

Event::Event(bool manualReset, bool initiallySignalled) : signalled_(initiallySignalled), manual_(manualReset) {}
Event::~Event() = default;
bool Event::Valid() const { return true; }
void Event::Set() {
    {
        std::lock_guard<std::mutex> g(m_);
        signalled_ = true;
    }
    // One waiter is enough for an auto-reset event, since the first to wake clears the flag.
    // Notifying after the mutex is released lets the woken thread take it at once.
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
}
void Event::Wait() {
    std::unique_lock<std::mutex> g(m_);
    // Testing the flag covers both spurious wake-ups and a Set that came before the Wait.
    cv_.wait(g, [this] { return signalled_; });
    if (!manual_)
        signalled_ = false;
}

void YieldThread() { sched_yield(); }

int32_t ProcessorCount() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, which becomes one processor.
    return n > 0 ? int32_t(n) : 1;
}

int64_t CounterNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t CounterFrequency() { return 1000000000; }

#endif

} // namespace zl::platform
