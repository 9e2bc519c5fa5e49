// ToInternal / FromInternal of one 1920x1080 frame for the planar GBR(A),
// R210/R10K, float BGRA and 12-bit Bayer hosts, on one thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imgproc/TImgProcFrontendFloat4.h"
#include "imgproc/TImgProcFrontend_Bayer_12_Packed.h"
#include "imgproc/TImgProcFrontend_GBRXP.h"
#include "imgproc/TImgProcFrontend_R210_R10K.h"

namespace {

constexpr int32_t kWidth = 1920, kHeight = 1080;

// Memory filled with repeatable pseudo-random bytes, used for the host planes and for the internal
// ones.
struct Buffer {
    explicit Buffer(size_t n) : mem(n + 64) {
        uint32_t seed = 7;
        for (auto& b : mem) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24);
        }
    }
    // Works out the aligned start on each call from the vector's address. The 64 extra bytes cover
    // the shift of at most 63.
    uint8_t* Data() { return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mem.data()) + 63) & ~uintptr_t(63)); }
    std::vector<uint8_t> mem;
};

// Host planes of `rowBytes` per row (pitch rounded to 64), masked to `mask`
// when they hold 16-bit samples or floats in 0..1 when `floats`.
struct Frame {
    // The work buffer has room for four planes of 16-bit samples, each row with 16 spare bytes and
    // each plane with 2048. The pitch of 2880 for the Bayer rows is already a multiple of 64.
    Frame(const zl::ImgProcFrontend& fe, int32_t rowBytes, uint16_t mask, bool floats)
        : fe(fe), pitch((rowBytes + 63) / 64 * 64), work(size_t(4) * (2048 + size_t(2 * kWidth + 16) * kHeight)) {
        for (int i = 0; i < fe.HostPlaneCount(); ++i) {
            // Adding a plane may move the earlier Buffer objects, but a moved vector keeps its
            // storage, so the addresses already stored in refs stay valid.
            host.emplace_back(size_t(pitch) * kHeight);
            uint8_t* p = host.back().Data();
            if (floats)
                for (size_t k = 0; k < size_t(pitch) * kHeight / 4; ++k) {
                    // Turns the first byte of each group of four into a value from 0 to 1, for
                    // instance 51 into 0.2. Raw random bytes read as floats could be NaN or huge.
                    float f = float(p[4 * k]) / 255.0f;
                    std::memcpy(p + 4 * k, &f, 4);
                }
            else if (mask)
                for (size_t k = 0; k < size_t(pitch) * kHeight / 2; ++k)
                    reinterpret_cast<uint16_t*>(p)[k] &= mask;
            // Stores the address in refs, which both Layout and the conversions read.
            refs[i] = zl::PlaneRef{p, pitch, pitch * kHeight};
        }
    }
    // Can be called again for the other direction: it sets internal anew and keeps the contents of
    // the buffers.
    void Layout(bool encoding) {
        fe.LayoutInternalPlanes(refs, kWidth, kHeight, work.Data(), internal, false, encoding);
    }
    // Just a reference, so the frontend has to outlive the Frame. The ones used here are constants
    // at namespace scope.
    const zl::ImgProcFrontend& fe;
    int32_t pitch;
    std::vector<Buffer> host;
    Buffer work;
    zl::PlaneRef refs[4] = {}, internal[4] = {};
};

void Run(benchmark::State& state, const zl::ImgProcFrontend& fe, int32_t rowBytes, uint16_t mask, bool floats,
         bool encoding) {
    Frame f(fe, rowBytes, mask, floats);
    // The split always runs first with the encoding layout, then the planes are laid out again for
    // the direction that is timed. Without it a join would read random bytes.
    f.Layout(true);
    fe.ToInternal(f.refs, kWidth, kHeight, f.internal);  // planes in range for decoding
    f.Layout(encoding);
    // Where an internal plane lies on the host's own memory, the new layout points at host
    // samples, not at the split's output. Masking with 1023 brings each into 10 bits, so 0xFFFF
    // becomes 1023. Only indices with both an internal and a host plane are touched.
    if (!encoding)  // decoding in place (planar GBR) needs coded samples there
        for (int i = 0; i < 4; ++i)
            if (f.internal[i].data && f.refs[i].data)
                for (int32_t y = 0; y < kHeight; ++y)
                    for (int32_t x = 0; x < kWidth; ++x)
                        reinterpret_cast<uint16_t*>(f.internal[i].data + intptr_t(y) * f.internal[i].stride)[x] &= 1023;
    for (auto _ : state) {
        if (encoding)
            fe.ToInternal(f.refs, kWidth, kHeight, f.internal);
        else
            fe.FromInternal(f.refs, kWidth, kHeight, f.internal);
        benchmark::ClobberMemory();
    }
    // Items are pixels, so formats with different numbers of bytes per pixel can be compared.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
}

// Shared by the split and the join of a format. Run takes them as the common base class.
const zl::TImgProcFrontend_GBRXP<10, 10, false> gbrp10;
const zl::TImgProcFrontend_GBRXP<16, 10, true> gbrap16;
const zl::TImgProcFrontend_R210_R10K<false, false> r210;
const zl::TImgProcFrontend_R210_R10K<true, true> r10kle;
const zl::TImgProcFrontendFloat4<4, 10> bgra32f;
const zl::TImgProcFrontendFloat4<3, 12> bgrx32f;
const zl::TImgProcFrontend_Bayer_12_Packed<111> bayer;

// Defines and registers a split and a join function for one host format. The mask applies to
// 16-bit samples, 0 leaves the random bytes as they are, and floats takes precedence over it.
#define ZL_BENCH(name, fe, rowBytes, mask, floats)                                                                 \
    void BM_##name##_Split(benchmark::State& s) { Run(s, fe, rowBytes, mask, floats, true); }                      \
    void BM_##name##_Join(benchmark::State& s) { Run(s, fe, rowBytes, mask, floats, false); }                      \
    BENCHMARK(BM_##name##_Split)->Unit(benchmark::kMicrosecond);                                                   \
    BENCHMARK(BM_##name##_Join)->Unit(benchmark::kMicrosecond);

// The row size is that of one host plane: 2 * 1920 = 3840 bytes for 16-bit samples, 16 * 1920 =
// 30720 for four floats per pixel, and 12 * 1920 / 8 = 2880 for packed 12-bit samples.
ZL_BENCH(GBRP_10, gbrp10, 2 * kWidth, 1023, false)
ZL_BENCH(GBRAP_16_to_10, gbrap16, 2 * kWidth, 0xFFFF, false)
ZL_BENCH(R210, r210, 4 * kWidth, 0, false)
ZL_BENCH(R10K_LE, r10kle, 4 * kWidth, 0, false)
ZL_BENCH(BGRA_32F_10, bgra32f, 16 * kWidth, 0, true)
ZL_BENCH(BGRX_32F_12, bgrx32f, 16 * kWidth, 0, true)
ZL_BENCH(Bayer12_GBRG, bayer, 12 * kWidth / 8, 0, false)

} // namespace

BENCHMARK_MAIN();
