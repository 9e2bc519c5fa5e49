// Speed of the chroma resampling kernels on one 1920x1080 chroma plane, with
// aligned rows (the engine's planes) and with rows at an odd address and
// pitch (a host's planes), against the plain scalar forms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imgproc/ChromaResample.h"
#include "imgproc/ChromaResampleReference.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// Input and output buffers for one kernel, with src and dst pointing into the two vectors. The
// vectors must keep their size while the pointers are in use.
struct Planes {
    std::vector<uint8_t> in, out;
    uint8_t* src;
    uint8_t* dst;
    // Pitches of src and dst in bytes. The 16-bit benchmarks halve them.
    int32_t sp, dp;
    Planes(int inW, int outW, bool aligned) {
        // unaligned: even offsets and pitches, so that word kernels can use them too
        sp = aligned ? (inW + 15) / 16 * 16 : inW + 6;
        // For a width of 960 this gives 960 aligned and 970 unaligned. An input of 1920 gets 1926,
        // which is 6 more than a multiple of 16, so the alignment changes from row to row.
        dp = aligned ? (outW + 15) / 16 * 16 : outW + 10;
        // The 64 extra bytes cover the move to a multiple of 16, at most 15 bytes, and the start
        // offset of 2 or 6.
        in.assign(size_t(sp) * kH + 64, 0);
        out.assign(size_t(dp) * kH + 64, 0);
        uint8_t* a = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(in.data()) + 15) & ~uintptr_t(15));
        uint8_t* b = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(out.data()) + 15) & ~uintptr_t(15));
        // Source and destination get different offsets, so in the unaligned case the first rows of
        // the two are not aligned to each other either.
        src = a + (aligned ? 0 : 2);
        dst = b + (aligned ? 0 : 6);
        // A fixed seed, so the kernel and its scalar form work on the same bytes.
        uint32_t s = 12345;
        for (auto& v : in)
            v = uint8_t((s = s * 1103515245u + 12345u) >> 24);
    }
};

// Builds the planes outside the timed loop and calls fn once per pass. The benchmark's argument
// picks the alignment: 0 is unaligned, anything else aligned.
template <typename Fn>
void Run(benchmark::State& state, int inW, int outW, Fn fn) {
    Planes p(inW, outW, state.range(0) != 0);
    for (auto _ : state) {
        fn(p);
        benchmark::ClobberMemory();
    }
    // Counts inW bytes for kH rows, whatever the output size, so rates are comparable between a
    // kernel and its scalar form but less so between different kernels.
    state.SetBytesProcessed(int64_t(state.iterations()) * inW * kH);
}

// Halves the width, so the output plane is created with kW / 2.
void BM_ResampleH121(benchmark::State& s) {
    Run(s, kW, kW / 2, [](Planes& p) { zl::DispatchResampleH121(p.src, p.dst, p.sp, p.dp, kW, kH, 0, kH); });
}
void BM_ResampleH121_Scalar(benchmark::State& s) {
    Run(s, kW, kW / 2, [](Planes& p) { zltest::ref::H121(p.src, p.dst, p.sp, p.dp, kW, 0, kH); });
}
void BM_ResampleHV121(benchmark::State& s) {
    Run(s, kW, kW / 2, [](Planes& p) { zl::DispatchResampleHV121(p.src, p.dst, p.sp, p.dp, kW, kH, 0, kH); });
}
void BM_ResampleHV121_Scalar(benchmark::State& s) {
    Run(s, kW, kW / 2, [](Planes& p) { zltest::ref::HV121(p.src, p.dst, p.sp, p.dp, kW, 0, kH); });
}
// Works on a plane of half width and leaves the width as it is, so both planes get kW / 2.
void BM_ResampleV121(benchmark::State& s) {
    Run(s, kW / 2, kW / 2,
        [](Planes& p) { zl::DispatchResampleV121(p.src, p.dst, p.sp, p.dp, kW / 2, kH, 0, kH); });
}
void BM_ResampleV121_Scalar(benchmark::State& s) {
    Run(s, kW / 2, kW / 2, [](Planes& p) { zltest::ref::V121(p.src, p.dst, p.sp, p.dp, kW / 2, 0, kH); });
}
void BM_DecimateH(benchmark::State& s) {
    Run(s, kW, kW / 2, [](Planes& p) { zl::DecimateH(p.src, p.dst, p.sp, p.dp, kW, kH, 0, kH); });
}
// Here the input is the narrow plane and the output twice as wide. The byte rate therefore counts
// 960 bytes per row, not the 1920 produced.
void BM_UpsampleH4Tap(benchmark::State& s) {
    Run(s, kW / 2, kW,
        [](Planes& p) { zl::DispatchUpsampleH4Tap(p.src, p.dst, p.sp, p.dp, kW / 2, kH, 0, kH); });
}
void BM_UpsampleH4Tap_Scalar(benchmark::State& s) {
    Run(s, kW / 2, kW, [](Planes& p) { zltest::ref::H4Tap(p.src, p.dst, p.sp, p.dp, kW / 2, 0, kH); });
}
// The kernel gets a single buffer: it is passed kH / 2 rows in a plane allocated for kH, which
// leaves room for twice the rows. Passes after the first start from what the earlier ones left
// there.
void BM_UpsampleV4Tap(benchmark::State& s) {
    Run(s, kW, kW, [](Planes& p) { zl::DispatchUpsampleV4Tap(p.src, p.sp, kW, kH / 2, 0, kH / 2); });
}
void BM_UpsampleV4Tap_Scalar(benchmark::State& s) {
    Run(s, kW, kW, [](Planes& p) { zltest::ref::V4Tap(p.src, p.sp, kW, kH / 2, 0, kH / 2, 255); });
}
void BM_ResampleV121_16(benchmark::State& s) {
    // 960 words per row
    Run(s, kW, kW, [](Planes& p) {
        // The pitches are passed in words, which works because they are even: 1926 bytes are 963
        // words. The even start offsets of 2 and 6 keep the words aligned too.
        zl::DispatchResampleV121_16(reinterpret_cast<const uint16_t*>(p.src), reinterpret_cast<uint16_t*>(p.dst),
                                    p.sp / 2, p.dp / 2, kW / 2, kH, 0, kH);
    });
}
void BM_UpsampleV4Tap16(benchmark::State& s) {
    // 1920 bytes per row hold 960 words. As in the 8-bit form the kernel gets only the source
    // buffer, with half of its rows as input.
    Run(s, kW, kW, [](Planes& p) {
        zl::DispatchUpsampleV4Tap16(reinterpret_cast<uint16_t*>(p.src), p.sp / 2, kW / 2, kH / 2, 0, kH / 2);
    });
}

} // namespace

// Argument: 1 aligned rows, 0 rows at an odd address and pitch.
BENCHMARK(BM_ResampleH121)->Arg(1)->Arg(0);
// The scalar forms run on aligned rows only, as the base the kernels are compared with.
BENCHMARK(BM_ResampleH121_Scalar)->Arg(1);
BENCHMARK(BM_ResampleHV121)->Arg(1)->Arg(0);
BENCHMARK(BM_ResampleHV121_Scalar)->Arg(1);
BENCHMARK(BM_ResampleV121)->Arg(1)->Arg(0);
BENCHMARK(BM_ResampleV121_Scalar)->Arg(1);
// Has no scalar counterpart here, so its two alignments can only be compared with each other.
BENCHMARK(BM_DecimateH)->Arg(1)->Arg(0);
BENCHMARK(BM_UpsampleH4Tap)->Arg(1)->Arg(0);
BENCHMARK(BM_UpsampleH4Tap_Scalar)->Arg(1);
BENCHMARK(BM_UpsampleV4Tap)->Arg(1)->Arg(0);
BENCHMARK(BM_UpsampleV4Tap_Scalar)->Arg(1);
BENCHMARK(BM_ResampleV121_16)->Arg(1)->Arg(0);
BENCHMARK(BM_UpsampleV4Tap16)->Arg(1)->Arg(0);

BENCHMARK_MAIN();
