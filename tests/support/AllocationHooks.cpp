/*
 * Routes the global new operators below through Allocate and the deletes to free, so a test can
 * count allocations, see the largest and make a chosen one fail. Arming sets shared atomics that
 * Allocate reads on whatever thread it runs; a failure fires once, and Disarm ends the arming and
 * tells whether it did.
 */
#include "support/AllocationHooks.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Allocations left before one fails (-1: none fails); or, with a thread set,
// the first allocation on any other thread fails.
std::atomic<int64_t> g_countdown{-1};
std::atomic<bool> g_offThread{false};
std::thread::id g_owner;
std::atomic<int64_t> g_failed{0};
std::atomic<int64_t> g_count{0};
std::atomic<size_t> g_largest{0};

void* Allocate(size_t n) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this size is stored or another thread
    // has stored one at least as large.
    while (n > seen && !g_largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
    // fetch_sub returns the value before the step. Armed with 2, two allocations pass and the
    // third finds 0 and throws, leaving -1, which means off.
    if (g_countdown.load(std::memory_order_relaxed) >= 0 && g_countdown.fetch_sub(1) == 0) {
        g_failed.fetch_add(1);
        throw std::bad_alloc();
    }
    // Of several threads arriving together, the exchange lets just one fail.
    if (g_offThread.load(std::memory_order_relaxed) && std::this_thread::get_id() != g_owner &&
        g_offThread.exchange(false)) {
        g_failed.fetch_add(1);
        throw std::bad_alloc();
    }
    // malloc may return null for 0 bytes, but new must not.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace zltest {

void ArmCountdown(int64_t n) {
    g_failed = 0;
    g_countdown = n;
}
void ArmOffThread() {
    g_failed = 0;
    // Stored before the flag is set, because Allocate compares with it once the flag is seen.
    g_owner = std::this_thread::get_id();
    g_offThread = true;
}
bool Disarm() {
    g_countdown = -1;
    g_offThread = false;
    return g_failed.load() != 0;
}
int64_t AllocationCount() { return g_count.load(); }
void ResetLargestAllocation() { g_largest = 0; }
size_t LargestAllocation() { return g_largest.load(); }

} // namespace zltest

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
