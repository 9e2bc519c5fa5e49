// Predict and reconstruct one 1920x1080 plane at 8 and 10 bits, per predictor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coding/Predict.h"
#include "coding/Unpredict.h"

namespace {

constexpr int32_t kWidth = 1920, kRows = 1080;

// A plane of smooth content with noise, rows padded to 64 bytes.
struct Plane {
    // The declaration order matters: stride is computed from bps, so bps has to be initialised
    // first.
    int32_t bps, stride;
    std::vector<uint8_t> mem;
    // Rows take 1920 bytes at 8 bits and 3840 above. Both are multiples of 64 already, so no
    // padding is added at this width.
    explicit Plane(int bits) : bps(bits == 8 ? 1 : 2), stride((kWidth * bps + 63) / 64 * 64) {
        mem.resize(size_t(stride) * kRows + 64);
        uint32_t seed = 1;
        const uint32_t m = (1u << bits) - 1;
        for (int32_t y = 0; y < kRows; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // A slope with noise from 0 to 7, wrapped to the sample range. At the last sample
                // 639 + 539 + 7 = 1185 becomes 161 at 8 bits, so the slope is broken by sharp
                // steps.
                const uint32_t v = (uint32_t(x / 3 + y / 2) + (seed >> 29)) & m;
                if (bps == 1)
                    Data()[size_t(y) * stride + x] = uint8_t(v);
                else {
                    const uint16_t w = uint16_t(v);
                    // Writes the 16-bit sample as two bytes, since the memory is a byte vector.
                    std::memcpy(Data() + size_t(y) * stride + 2 * x, &w, 2);
                }
            }
    }
    // Worked out anew from the vector on each call, so no stored pointer can go stale.
    uint8_t* Data() {
        uintptr_t p = reinterpret_cast<uintptr_t>(mem.data());
        return reinterpret_cast<uint8_t*>((p + 63) & ~uintptr_t(63));
    }
    zl::PlaneRef Ref() { return {Data(), stride, 0}; }
};

// Plane bytes handled per second.
void SetRate(benchmark::State& state, int32_t bps) {
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kRows * bps);
}

template <int Bits>
void BM_Predict(benchmark::State& state) {
    const int predictor = int(state.range(0));
    // The source is only read, so each pass predicts the same picture. The contents dst is created
    // with are overwritten.
    Plane src(Bits), dst(Bits);
    for (auto _ : state) {
        zl::PredictPlane<Bits>(src.Ref(), dst.Ref(), kWidth, kRows, predictor);
        benchmark::ClobberMemory();
    }
    SetRate(state, src.bps);
}

template <int Bits>
void BM_PredictInPlace(benchmark::State& state) {
    const int predictor = int(state.range(0));
    Plane p(Bits);
    for (auto _ : state) {
        // The plane is not restored between passes, so from the second pass on the input is the
        // residuals of the one before.
        zl::PredictPlaneInPlace<Bits>(p.Ref(), kWidth, kRows, predictor);
        benchmark::ClobberMemory();
    }
    SetRate(state, p.bps);
}

// Reconstruction of residuals in blocks of 64 rows, as the decoder runs it;
// the residual copy is restored outside the timed region.
template <int Bits>
void BM_Unpredict(benchmark::State& state) {
    const int predictor = int(state.range(0));
    Plane p(Bits), res(Bits);
    // Residuals are made once, with the predictor that is timed, and kept in res as the master
    // copy.
    zl::PredictPlane<Bits>(p.Ref(), res.Ref(), kWidth, kRows, predictor);
    for (auto _ : state) {
        state.PauseTiming();
        // Reconstruction overwrites the residuals with samples, so each pass needs them back.
        std::memcpy(p.Data(), res.Data(), size_t(p.stride) * kRows);
        state.ResumeTiming();
        // 1080 rows make 16 blocks of 64 and a last one of 56, which the min takes care of. Each
        // block starts at its own first row, with the plane's stride.
        for (int32_t first = 0; first < kRows; first += 64) {
            zl::PlaneRef block = p.Ref();
            block.data += ptrdiff_t(first) * block.stride;
            zl::UnpredictPlane<Bits>(block, kWidth, std::min(64, kRows - first), predictor);
        }
        benchmark::ClobberMemory();
    }
    SetRate(state, p.bps);
}

// Median reconstruction of two planes block by block, both blocks of a
// row of blocks at once, as the decoder pairs them.
template <int Bits>
void BM_UnpredictMedianPair(benchmark::State& state) {
    Plane a(Bits), b(Bits), ra(Bits), rb(Bits);
    // Predictor 3 is fixed here, to match the median reconstruction below.
    zl::PredictPlane<Bits>(a.Ref(), ra.Ref(), kWidth, kRows, 3);
    zl::PredictPlane<Bits>(b.Ref(), rb.Ref(), kWidth, kRows, 3);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(a.Data(), ra.Data(), size_t(a.stride) * kRows);
        std::memcpy(b.Data(), rb.Data(), size_t(b.stride) * kRows);
        state.ResumeTiming();
        for (int32_t first = 0; first < kRows; first += 64) {
            // Both references move on by the same number of rows, so the pair always covers the
            // same block of the two planes.
            zl::PlaneRef x = a.Ref(), y = b.Ref();
            x.data += ptrdiff_t(first) * x.stride;
            y.data += ptrdiff_t(first) * y.stride;
            zl::UnpredictMedianPair<Bits>(x, y, kWidth, std::min(64, kRows - first));
        }
        benchmark::ClobberMemory();
    }
    // Doubled, because each pass reconstructs two planes.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kRows * a.bps * 2);
}

// Appended to a registration, it runs the benchmark with predictors 1, 2 and 3 and reports
// microseconds.
#define PREDICTORS ->ArgName("predictor")->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_Predict<8>) PREDICTORS;
BENCHMARK(BM_Predict<10>) PREDICTORS;
BENCHMARK(BM_PredictInPlace<8>) PREDICTORS;
BENCHMARK(BM_PredictInPlace<10>) PREDICTORS;
BENCHMARK(BM_Unpredict<8>) PREDICTORS;
BENCHMARK(BM_Unpredict<10>) PREDICTORS;
// Takes no predictor argument, since the function works with the median alone.
BENCHMARK(BM_UnpredictMedianPair<8>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnpredictMedianPair<10>)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
