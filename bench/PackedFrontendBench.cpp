// Split (ToInternal) and join (FromInternal) of a 1920x1080 frame through
// the packed 8-bit frontends, on one thread, planes laid out by the frontend.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>
#include "imgproc/TImgProcFrontend_Packed8.h"

namespace {

using namespace zl;

constexpr int32_t kW = 1920, kH = 1080;

struct Frame {
    explicit Frame(const ImgProcFrontend& fe) {
        // Rounds the row up to a multiple of 4 bytes. A group of 3 bytes gives 1920 * 3 = 5760,
        // which the rounding leaves as it is.
        pitch = (kW * fe.BytesPerGroup(0) + 3) / 4 * 4;
        host.resize(size_t(pitch) * kH + 64);
        // The 64 spare bytes in host leave room to move the start up to the next multiple of 64,
        // at most 63 bytes further on.
        uint8_t* h = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(host.data()) + 63) & ~uintptr_t(63));
        // A fixed seed gives the same picture in each run. The top byte of the state is used
        // because the low bits of such a generator repeat after short periods.
        uint32_t s = 12345;
        for (auto& b : host)
            b = uint8_t((s = s * 1103515245u + 12345u) >> 24);
        hostPlanes[0] = {h, pitch, pitch * kH};
        // Reserves a full-size plane for each internal plane, with 128 spare samples per row and
        // 8192 bytes on top, since the frontend chooses the pitches and offsets itself.
        const size_t area = size_t(kW + 128) * kH * fe.activeBackend->PlaneCount() + 8192;
        work.assign(area + 1024, 0);
        uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(work.data()) + 15) & ~uintptr_t(15));
        // Fills planes with addresses inside work, so it has to run before the first ToInternal.
        // The addresses point into the vectors, which must not be resized afterwards.
        fe.LayoutInternalPlanes(hostPlanes, kW, kH, base, planes, false, true);
        // Entries past the backend's plane count are cleared, so the conversions see empty
        // references there.
        for (int k = fe.activeBackend->PlaneCount(); k < 4; ++k)
            planes[k] = PlaneRef{};
    }
    int32_t pitch;
    std::vector<uint8_t> host, work;
    PlaneRef hostPlanes[4] = {};
    PlaneRef planes[4] = {};
};

template <class F>
void Split(benchmark::State& state) {
    const F fe;
    Frame f(fe);
    for (auto _ : state) {
        fe.ToInternal(f.hostPlanes, kW, kH, f.planes);
        // Makes the compiler treat the written planes as read, so it cannot drop the stores of a
        // pass.
        benchmark::ClobberMemory();
    }
    // An item is a pixel. The cast comes first because 2,073,600 pixels per pass overflow 32 bits
    // after 1035 passes.
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

template <class F>
void Join(benchmark::State& state) {
    const F fe;
    Frame f(fe);
    // Splits once before the timing, so that the join reads planes the same frontend produced and
    // not the zeros work starts with. The join then writes back over the host frame.
    fe.ToInternal(f.hostPlanes, kW, kH, f.planes);
    for (auto _ : state) {
        fe.FromInternal(f.hostPlanes, kW, kH, f.planes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

using BGRX_RGB = TImgProcFrontend32<3, LayoutBGRX<DecorrAlgoRGB>>;
using BGRX_709L = TImgProcFrontend32<3, LayoutBGRX<DecorrAlgoRGBToYUV<Rec709_Limited>>>;
using BGRX_Y709L = TImgProcFrontend32<1, LayoutBGRX<DecorrAlgoRGBToYUV<Rec709_Limited>>>;
using BGR_RGB = TImgProcFrontend24<3, LayoutBGR<DecorrAlgoRGB>>;
using BGR_709L = TImgProcFrontend24<3, LayoutBGR<DecorrAlgoRGBToYUV<Rec709_Limited>>>;
using BGRA_RGB = TImgProcFrontend32<4, LayoutBGRX<DecorrAlgoRGB>>;
using BGRA_601F = TImgProcFrontend32<4, LayoutBGRX<DecorrAlgoRGBToYUV<Rec601_Full>>>;
using AYUV_YUV = TImgProcFrontend32<4, LayoutAYUV>;
using V308_YUV = TImgProcFrontend24<3, LayoutV308>;

BENCHMARK_TEMPLATE(Split, BGRX_RGB);
BENCHMARK_TEMPLATE(Join, BGRX_RGB);
BENCHMARK_TEMPLATE(Split, BGRX_709L);
BENCHMARK_TEMPLATE(Join, BGRX_709L);
BENCHMARK_TEMPLATE(Split, BGRX_Y709L);
BENCHMARK_TEMPLATE(Join, BGRX_Y709L);
BENCHMARK_TEMPLATE(Split, BGR_RGB);
BENCHMARK_TEMPLATE(Join, BGR_RGB);
BENCHMARK_TEMPLATE(Split, BGR_709L);
BENCHMARK_TEMPLATE(Join, BGR_709L);
BENCHMARK_TEMPLATE(Split, V308_YUV);
BENCHMARK_TEMPLATE(Join, V308_YUV);
BENCHMARK_TEMPLATE(Split, BGRA_RGB);
BENCHMARK_TEMPLATE(Join, BGRA_RGB);
BENCHMARK_TEMPLATE(Split, BGRA_601F);
BENCHMARK_TEMPLATE(Join, BGRA_601F);
BENCHMARK_TEMPLATE(Split, AYUV_YUV);
BENCHMARK_TEMPLATE(Join, AYUV_YUV);

} // namespace

BENCHMARK_MAIN();
