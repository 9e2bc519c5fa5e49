// Split (encode) and join (decode) of one 1920x1080 frame through the wide
// RGB frontends on one thread, host rows 16-byte aligned or 4 bytes off.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "imgproc/TImgProcFrontend48.h"
#include "imgproc/TImgProcFrontend64.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Frame {
    // The pitch has no padding: 6 bytes per pixel give 11520 and 8 give 15360. Both are multiples
    // of 64, so each row has the same alignment as the first. The work buffer counts 2 bytes per
    // sample.
    Frame(int bytesPerPixel, int planes, int hostOffset)
        : pitch(kWidth * bytesPerPixel), host(size_t(pitch) * kHeight + 64),
          work(size_t(kWidth + 128) * kHeight * planes * 2 + 8192 + 64) {
        // The default seed is spelled out, so each run converts the same noise.
        std::mt19937 rng(1);
        for (auto& b : host)
            b = uint8_t(rng());
        // The offset is added after the alignment, so a hostOffset of 4 puts the rows exactly 4
        // bytes past a multiple of 64.
        uint8_t* h = Align(host.data()) + hostOffset;
        hostPlanes[0] = {h, pitch, pitch * kHeight};
    }
    static uint8_t* Align(uint8_t* p) {
        return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
    }
    int32_t pitch;
    std::vector<uint8_t> host, work;
    zl::PlaneRef hostPlanes[4] = {}, planes[4] = {};
};

template <class FE>
void Run(benchmark::State& state, bool encode) {
    // One object per frontend type, shared by Encode and Decode of that type. Its range flag
    // outlives a run, so the next line sets it again each time.
    static FE fe;
    fe.use16UMax32768 = int32_t(state.range(1));
    Frame f(FE::kBytesPerPixel, FE::kPlanes, int(state.range(0)));
    // The direction is passed on because the layout may depend on it. This has to come before any
    // conversion, which needs the plane addresses.
    fe.LayoutInternalPlanes(f.hostPlanes, kWidth, kHeight, Frame::Align(f.work.data()), f.planes, false, encode);
    // Gives Decode planes with real split output to read. For Encode it is only an untimed first
    // pass.
    fe.ToInternal(f.hostPlanes, kWidth, kHeight, f.planes);
    for (auto _ : state) {
        if (encode)
            fe.ToInternal(f.hostPlanes, kWidth, kHeight, f.planes);
        else
            fe.FromInternal(f.hostPlanes, kWidth, kHeight, f.planes);
        benchmark::ClobberMemory();
    }
    // Items are pixels, while the bytes below are those of the host frame, whatever the size of
    // the internal planes.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
    state.SetBytesProcessed(state.iterations() * int64_t(f.pitch) * kHeight);
}

template <class FE>
void Encode(benchmark::State& state) {
    Run<FE>(state, true);
}
template <class FE>
void Decode(benchmark::State& state) {
    Run<FE>(state, false);
}

// Args: host offset within 16 bytes, range flag.
#define WIDE_BENCH(FE, ...)                                                                                      \
    BENCHMARK_TEMPLATE(Encode, FE<__VA_ARGS__>)->ArgsProduct({{0, 4}, {0}})->Unit(benchmark::kMillisecond);      \
    BENCHMARK_TEMPLATE(Decode, FE<__VA_ARGS__>)->ArgsProduct({{0, 4}, {0}})->Unit(benchmark::kMillisecond)

using zl::TImgProcFrontend48;
using zl::TImgProcFrontend64;
// Each use registers an encode and a decode, both with host offsets 0 and 4 and the range flag 0.
// The macro leaves out its last semicolon, which the use supplies.
WIDE_BENCH(TImgProcFrontend48, 10, 10);
WIDE_BENCH(TImgProcFrontend48, 12, 11);
WIDE_BENCH(TImgProcFrontend64, 3, 12, 1);
WIDE_BENCH(TImgProcFrontend64, 3, 12, 2);
WIDE_BENCH(TImgProcFrontend64, 4, 10, 3);
WIDE_BENCH(TImgProcFrontend64, 4, 14, 1);
// The range flag 1 is measured for this one format, with aligned host rows only.
BENCHMARK_TEMPLATE(Encode, TImgProcFrontend64<4, 12, 2>)->ArgsProduct({{0}, {1}})->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Decode, TImgProcFrontend64<4, 12, 2>)->ArgsProduct({{0}, {1}})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
