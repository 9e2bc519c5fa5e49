// Allocations that fail inside the driver's messages: the message answers
// ICERR_MEMORY and no exception leaves the driver, and the instance then
// works as if nothing had happened.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "TestInstance.h"
#include "VfwFormatTable.h"

namespace {

// allocations left before one fails; -1: none fails
std::atomic<int64_t> g_countdown{-1};
std::atomic<int64_t> g_failed{0};

void* Allocate(size_t n) {
    if (g_countdown.load(std::memory_order_relaxed) >= 0 && g_countdown.fetch_sub(1) == 0) {
        g_failed.fetch_add(1);
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void Arm(int64_t n) {
    g_failed = 0;
    g_countdown = n;
}

// true when an allocation failed since the arming
bool Disarm() {
    g_countdown = -1;
    return g_failed.load() != 0;
}

} // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace vfw {
namespace {

TEST(VfwAllocation, FailedOpenAnswersMemory) {
    for (int64_t n = 0;; ++n) {
        IcOpen o{};
        o.fccType = kFccVidc;
        o.fccHandler = MakeFourCC('Z', '8', 'R', 'G');
        Arm(n);
        Instance in(OpenInstance(&o));
        const bool failed = Disarm();
        if (!failed) {
            ASSERT_TRUE(in);
            EXPECT_EQ(o.dwError, kIcerrOk);
            break;
        }
        EXPECT_FALSE(in) << "allocation " << n;
        EXPECT_EQ(o.dwError, kIcerrMemory) << "allocation " << n;
        ASSERT_LT(n, 10000);
    }
}

TEST(VfwAllocation, FailedBeginAnswersMemoryAndTheNextBeginWorks) {
    Instance in = Open("Z8RG");
    ASSERT_TRUE(in);
    BitmapInfoHeader bgr{};
    bgr.biSize = 40;
    bgr.biWidth = 64;
    bgr.biHeight = 32;
    bgr.biPlanes = 1;
    bgr.biBitCount = 32;
    bgr.biCompression = kBiRgb;
    bgr.biSizeImage = 64 * 4 * 32;
    alignas(8) uint8_t out[128] = {};
    ASSERT_EQ(Send(in.get(), kIcmCompressGetFormat, &bgr, out), kIcerrOk);
    int64_t failures = 0;
    for (int64_t n = 0;; ++n) {
        Arm(n);
        const Lresult r = Send(in.get(), kIcmCompressBegin, &bgr, out);
        const bool failed = Disarm();
        if (!failed) {
            EXPECT_EQ(r, kIcerrOk);
            break;
        }
        // a failure in the log's text is swallowed; any other is the answer
        EXPECT_TRUE(r == kIcerrOk || r == kIcerrMemory) << "allocation " << n << ": " << r;
        failures += r == kIcerrMemory;
        Send(in.get(), kIcmCompressEnd, nullptr, nullptr);
        ASSERT_LT(n, 10000);
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(Send(in.get(), kIcmCompressEnd, nullptr, nullptr), kIcerrOk);
}

} // namespace
} // namespace vfw
