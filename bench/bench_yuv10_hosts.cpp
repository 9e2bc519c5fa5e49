// Frontend split (encode) and join (decode) of one 1920x1080 frame on one
// thread, and the 10-bit chroma conversions of its chroma planes.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "imgproc/TImgProcConverter16.h"
#include "imgproc/TImgProcFrontend_Px1x.h"
#include "imgproc/TImgProcFrontend_V210_V410.h"
#include "imgproc/TImgProcFrontend_YUVP.h"
#include "imgproc/TImgProcFrontend_YUY2_UYVY.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;

// Host planes with repeatable pseudo-random content, plus zeroed scratch memory for the internal
// planes. The plane pointers refer to the vectors of this very object, so a copy would still point
// into the original.
struct Frame {
    explicit Frame(const zl::ImgProcFrontend& fe) {
        for (int32_t i = 0; i < fe.HostPlaneCount(); ++i) {
            const int64_t bytes = int64_t(fe.HostPlaneWidth(i, kW)) * fe.BytesPerGroup(i);
            // Bytes per row, rounded up to a whole byte count. A group of 16 bytes for 6 pixels
            // gives 1920 * 16 / 6 = 5120. The next step rounds this up to the stride alignment.
            int32_t pitch = int32_t((bytes + fe.PixelsPerGroup(i) - 1) / fe.PixelsPerGroup(i));
            const int32_t a = fe.HostStrideAlign(i);
            pitch = (pitch + a - 1) / a * a;
            // The 64 spare bytes leave room to move the start up to a 64-byte boundary below.
            buf[i].assign(size_t(pitch) * fe.HostPlaneRows(i, kH) + 64, 0);
            // A fixed seed per plane gives the same content in every run. The generator's top byte
            // is used because its low bits repeat quickly.
            uint32_t s = 12345 + i;
            for (auto& b : buf[i])
                b = uint8_t((s = s * 1103515245u + 12345u) >> 24) & 0x3F;  // small words stay in range
            auto p = reinterpret_cast<uintptr_t>(buf[i].data());
            host[i] = {reinterpret_cast<uint8_t*>((p + 63) & ~uintptr_t(63)), pitch, 0};
            hostBytes += int64_t(pitch) * fe.HostPlaneRows(i, kH);
        }
        // Room for rows of 2048 samples in every internal plane, with 8192 bytes to spare and 16
        // more for aligning workBase.
        work.assign(size_t(kW + 128) * kH * fe.activeBackend->PlaneCount() * fe.activeBackend->BytesPerSample() + 8192 + 16, 0);
        workBase = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(work.data()) + 15) & ~uintptr_t(15));
    }
    std::vector<uint8_t> buf[4], work;
    zl::PlaneRef host[4] = {};
    uint8_t* workBase = nullptr;
    int64_t hostBytes = 0;
};

template <typename F>
void Split(benchmark::State& state) {
    F fe;
    Frame f(fe);
    zl::PlaneRef internal[4];
    // Laid out once, outside the timed loop. The last argument is true here and false in Join.
    fe.LayoutInternalPlanes(f.host, kW, kH, f.workBase, internal, false, true);
    for (auto _ : state) {
        fe.ToInternal(f.host, kW, kH, internal);
        // Makes the compiler assume the memory is read, so it cannot drop the stores of a repeated
        // conversion.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * f.hostBytes);
}

template <typename F>
void Join(benchmark::State& state) {
    F fe;
    Frame f(fe);
    zl::PlaneRef internal[4];
    // No split runs first, so the scratch memory still holds the zeros it was created with.
    fe.LayoutInternalPlanes(f.host, kW, kH, f.workBase, internal, false, false);
    for (auto _ : state) {
        fe.FromInternal(f.host, kW, kH, internal);
        benchmark::ClobberMemory();
    }
    // Counts host bytes including row padding, as Split does, so both directions compare directly.
    state.SetBytesProcessed(state.iterations() * f.hostBytes);
}

// The frontend type comes last and variadic, because the commas in its template arguments would
// otherwise split it into several macro arguments.
#define ZL_BENCH_FRONTEND(name, ...)                                                                                 \
    BENCHMARK_TEMPLATE(Split, __VA_ARGS__)->Name("Split/" name)->Unit(benchmark::kMicrosecond);                     \
    BENCHMARK_TEMPLATE(Join, __VA_ARGS__)->Name("Join/" name)->Unit(benchmark::kMicrosecond);

ZL_BENCH_FRONTEND("YUY2", zl::TImgProcFrontend_YUY2_UYVY<false, false>)
ZL_BENCH_FRONTEND("UYVY_luma", zl::TImgProcFrontend_YUY2_UYVY<true, true>)
ZL_BENCH_FRONTEND("P210", zl::TImgProcFrontend_Px1x<10, 2, 1, false>)
ZL_BENCH_FRONTEND("P010", zl::TImgProcFrontend_Px1x<10, 2, 2, false>)
ZL_BENCH_FRONTEND("V210", zl::TImgProcFrontend_V210<false>)
ZL_BENCH_FRONTEND("V210_luma", zl::TImgProcFrontend_V210<true>)
ZL_BENCH_FRONTEND("V410", zl::TImgProcFrontend_V410<false>)
ZL_BENCH_FRONTEND("YUV422P_16_full", zl::TImgProcFrontend_YUVP<16, 10, 3, 2, 1, false, true>)
// the 10-bit planar hosts split nothing; only the luma-only decode fills chroma
BENCHMARK_TEMPLATE(Join, zl::TImgProcFrontend_YUVP<10, 10, 3, 2, 2, true, false>)
    ->Name("Join/YUV420P_10_luma")
    ->Unit(benchmark::kMicrosecond);

// Chroma of a 4:2:2 frame to 4:2:0 and back (both passes), aligned planes.
void Convert(benchmark::State& state) {
    const int32_t cw = kW / 2, pitch = cw * 2;
    std::vector<uint16_t> p422[3], p420[3];
    zl::PlaneRef s[4] = {}, d[4] = {};
    // Only planes 1 and 2 are filled in. The luma entries stay null, since these conversions run
    // on chroma alone.
    for (int i = 1; i <= 2; ++i) {
        p422[i].assign(size_t(cw) * kH + 8, 300);
        // Half the rows of the 4:2:2 plane at the same pitch, since 4:2:0 halves only the height.
        p420[i].assign(size_t(cw) * kH / 2 + 8, 0);
        s[i] = {reinterpret_cast<uint8_t*>(p422[i].data()), pitch, 0};
        d[i] = {reinterpret_cast<uint8_t*>(p420[i].data()), pitch, 0};
    }
    zl::TImgProcConverter16_422_to_420<10> down;
    zl::TImgProcConverter16_420_to_422<10> up;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            down.ConvertRowRange(s, d, kW, kH, zl::RowRange{0, kH}, 0);
        } else {
            up.ConvertRowRange(d, s, kW, kH, zl::RowRange{0, kH}, 0);
            // The second pass runs over the full range after the first has finished, and the last
            // argument selects the pass.
            up.ConvertRowRange(d, s, kW, kH, zl::RowRange{0, kH}, 1);
        }
        benchmark::ClobberMemory();
    }
    // Both directions count the two 4:2:2 planes, 2 * 1920 * 1080 = 4147200 bytes per iteration,
    // so their rates compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t(2) * pitch * kH);
}
BENCHMARK(Convert)->Arg(0)->Arg(1)->ArgName("up")->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
