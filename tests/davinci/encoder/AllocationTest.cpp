// The plug-in allocates nothing per frame: every operator new made while a
// frame is encoded is counted, unless the host's handling or the core
// library is on the stack.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers bring their own operator new and delete, so the replacements below are left out
// under them.
#define ZL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZL_SANITIZED 1
#endif
#endif

#if !defined(_WIN32) && !defined(ZL_SANITIZED)
#define ZL_COUNT_ALLOCATIONS 1
#include <dlfcn.h>
#include <execinfo.h>

namespace {
// Per thread: only allocations made on the thread that sends the frames are counted.
thread_local bool t_counting = false;
std::atomic<long> g_allocations{0};

// Finds the library file behind each return address and looks for the core library's name in its
// path. Only the innermost 64 frames are examined.
bool CoreOnStack()
{
    void* frames[64];
    int n = backtrace(frames, 64);
    for (int i = 0; i < n; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) && info.dli_fname && std::strstr(info.dli_fname, "zephlane_common"))
            return true;
    }
    return false;
}
}

void* operator new(std::size_t n)
{
    if (t_counting && !fakehost::InHost()) {
        // Counting is off while the stack is walked, so an allocation made by the walk itself is
        // not counted and does not come back in here.
        t_counting = false;
        if (!CoreOnStack())
            ++g_allocations;
        t_counting = true;
    }
    // malloc(0) may return null, which would look like a failure; a request for zero bytes
    // therefore asks for one.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both delete forms must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

using namespace fakehost;
namespace M = resolve::PluginMsg;

TEST(Allocation, EncodingAFrameAllocatesNothingInThePlugin)
{
#ifndef ZL_COUNT_ALLOCATIONS
    GTEST_SKIP() << "counted in native builds without sanitizers";
#else
    constexpr int W = 320, H = 180;
    Host host;
    ASSERT_TRUE(host.load(ZL_RESOLVE_PLUGIN, 1));
    Registration reg = Register(host);
    host.recordPackets = false;
    const std::vector<uint8_t> rgb = LoadFrames(W, H, 1).frames[0];
    for (const char* name : {"8-bit RGB", "8-bit YUV 422", "10-bit RGB", "8-bit RGBA"}) {
        SCOPED_TRACE(name);
        const Registered* codec = reg.byName(name);
        ASSERT_NE(codec, nullptr);
        // ToHostLayout needs the format number belonging to the codec; a name added to the loop
        // needs a branch here, or it is treated as 20.
        const int32_t format = std::string(name) == "8-bit RGB" ? 22 : std::string(name) == "8-bit YUV 422" ? 5
                               : std::string(name) == "10-bit RGB" ? 28 : 20;
        const std::vector<uint8_t> bytes = ToHostLayout(format, rgb, W, H);
        void* encoder = nullptr;
        ASSERT_EQ(Send(host, M::CreateObject, codec->id.bytes, &encoder), 0);
        Object* callback = host.make(Kind::Callback);
        Object* job = host.make(Kind::Buffer);
        host.setUInt32(job, "width", {W});
        host.setUInt32(job, "height", {H});
        host.setUInt8(job, "dataRange", {1});
        ASSERT_EQ(Send(host, M::CodecSetCallback, encoder, static_cast<void*>(callback)), 0);
        ASSERT_EQ(Send(host, M::CodecOpen, encoder, static_cast<void*>(job)), 0);
        Object* frame = host.make(Kind::Buffer);
        host.fill(frame, bytes.data(), bytes.size());
        host.setUInt32(frame, "width", {W});
        host.setUInt32(frame, "height", {H});
        host.setInt64(frame, "pts", 0);
        // Buffers set up on first use are allocated here, before the count starts.
        ASSERT_EQ(Send(host, M::CodecEncode, encoder, static_cast<void*>(frame)), 0); // warm-up
        g_allocations = 0;
        // From here until the flag is cleared the test's own code is counted too, so the loop must
        // not use operator new itself.
        t_counting = true;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Send(host, M::CodecEncode, encoder, static_cast<void*>(frame)), 0);
        t_counting = false;
        EXPECT_EQ(g_allocations.load(), 0);
        int32_t refs;
        // The encoder goes first, while the callback and job it was given are still held.
        Send(host, M::Release, encoder, &refs);
        host.release(frame);
        host.release(callback);
        host.release(job);
    }
#endif
}
