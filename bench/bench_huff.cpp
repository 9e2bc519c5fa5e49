// Huffman encode and decode speed on one 1920x1080 plane of median-predicted
// residuals of a synthetic natural-looking picture, per coder bit depth.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "coding/BitWriter.h"
#include "coding/HuffCoder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Everything the benchmarks need for one bit depth. It is built once and only read afterwards.
struct Plane {
    std::unique_ptr<zl::HuffCoder> coder;   // decoding tables
    std::unique_ptr<zl::HuffCoder> encoder; // encoding tables (pair table at 8 bits)
    // Number of occurrences of each residual, from which both coders were built and
    // BM_EncodeTables builds again.
    std::vector<uint64_t> histogram;
    std::vector<uint8_t> symbols; // residuals at the coder's symbol width
    // The symbols as coded by coder, cut to the bytes really written.
    std::vector<uint8_t> payload;
    size_t count = 0;
};

// An xorshift generator with a final multiplication. It advances s, which must not be 0, because
// the shifts would keep it 0 for good.
uint64_t Next(uint64_t& s)
{
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return s * 0x2545F4914F6CDD1Dull;
}

// Smooth shading, a few edges, texture and sensor-like noise, then median
// prediction (left, above, left + above - above-left) modulo 2^bits.
Plane MakePlane(int bits)
{
    const int maxValue = (1 << bits) - 1;
    std::vector<int> img(size_t(kWidth) * kHeight);
    // The seed depends on the depth, so each plane has its own noise, the same in each run.
    uint64_t rng = 0x1234567ull + uint64_t(bits);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The shading stays between 0.08 and 0.82, which leaves most of the later additions
            // inside 0 to 1. Rounding clamps what is left.
            double v = 0.45 + 0.25 * std::sin(x * 0.004 + y * 0.002) + 0.12 * std::cos(y * 0.011 - x * 0.003);
            if ((x - 1200) * (x - 1200) + (y - 500) * (y - 500) < 250 * 250)
                v += 0.15; // a disc
            if (x > 300 && x < 700 && y > 600 && y < 900)
                v -= 0.2 + 0.05 * std::sin(x * 0.3) * std::sin(y * 0.25); // textured box
            // Two 24-bit fractions added and shifted by -1 give values from -1 up to 1, with those
            // near 0 the most frequent. Scaled by 0.006 this is about 1.5 levels either way at 8
            // bits.
            const double noise = (double(Next(rng) >> 40) + double(Next(rng) >> 40)) / double(1 << 24) - 1.0;
            v += 0.006 * noise;
            img[size_t(y) * kWidth + x] = std::min(maxValue, std::max(0, int(std::lround(v * maxValue))));
        }
    }

    Plane p;
    p.coder = zl::CreateHuffCoder(bits);
    p.count = size_t(kWidth) * kHeight;
    // Bytes per symbol: with 1 the residuals are stored as bytes, otherwise as 16-bit words.
    const int size = p.coder->symbolSize;
    p.symbols.resize(p.count * size_t(size));
    // Indexed by the residual, so the alphabet must hold all values up to maxValue.
    std::vector<uint64_t> histogram(p.coder->alphabetSize, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int c = img[size_t(y) * kWidth + x];
            int pred;
            // The first row has nothing above it and uses the left neighbour, the very first
            // sample uses 0, and the first column uses the sample above.
            if (y == 0) {
                pred = x ? img[size_t(x) - 1] : 0;
            } else if (x == 0) {
                pred = img[size_t(y - 1) * kWidth];
            } else {
                const int l = img[size_t(y) * kWidth + x - 1], t = img[size_t(y - 1) * kWidth + x];
                const int g = l + t - img[size_t(y - 1) * kWidth + x - 1];
                // The median of l, t and g. With left 100, above 120 and above-left 90, g is 130
                // and the prediction 120.
                pred = std::max(std::min(l, t), std::min(std::max(l, t), g));
            }
            // Wraps the difference into the coder's range: 2 - 5 = -3 becomes 253 at 8 bits. A
            // decoder gets the sample back by adding modulo the same power of two.
            const uint32_t r = uint32_t(c - pred) & uint32_t(maxValue);
            const size_t i = size_t(y) * kWidth + x;
            ++histogram[r];
            if (size == 1) {
                p.symbols[i] = uint8_t(r);
            } else {
                const uint16_t w = uint16_t(r);
                // Copied bytewise, because the vector holds bytes and should not be accessed as
                // words.
                std::memcpy(&p.symbols[2 * i], &w, 2);
            }
        }
    }
    // Both coders are built from the same counts, so that what one encodes the other can decode.
    // The last argument selects the encoding tables.
    p.coder->BuildFromFrequencies(int32_t(histogram.size()), histogram.data(), false);
    p.encoder = zl::CreateHuffCoder(bits);
    p.encoder->BuildFromFrequencies(int32_t(histogram.size()), histogram.data(), true);
    p.histogram = histogram;
    // Room for the worst case, in which each symbol takes the longest code. It can only be
    // computed after the build, which settles maxCodeLength.
    p.payload.resize(p.count * size_t(p.coder->maxCodeLength) / 8 + 128);
    zl::BitWriter w;
    zl::InitBitWriter(w, p.payload.data(), p.payload.size());
    p.coder->Encode(w, p.symbols.data(), uint32_t(p.count));
    // Flushing writes out the last bits and returns the size in bytes. The decoders and the
    // bits/symbol figure rely on the shortened payload.
    p.payload.resize(size_t(zl::FlushBitWriter(w)));
    return p;
}

// The first call builds all four planes, and since callers ask before their timed loop, that cost
// is not measured. Valid depths are 8, 10, 12 and 14, mapped to 0 to 3.
const Plane& PlaneFor(int bits)
{
    static Plane planes[4] = {MakePlane(8), MakePlane(10), MakePlane(12), MakePlane(14)};
    return planes[(bits - 8) / 2];
}

void SetRates(benchmark::State& state, const Plane& p)
{
    const double symbols = double(p.count);
    const double bytes = symbols * p.coder->symbolSize;
    // The value is per pass; the library multiplies it by the passes and divides by the time.
    state.counters["symbols/s"] = benchmark::Counter(symbols, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/s"] = benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate);
    // A property of the data, not a speed: a payload of 1,036,800 bytes for 2,073,600 symbols is 4
    // bits per symbol.
    state.counters["bits/symbol"] = double(p.payload.size()) * 8.0 / symbols;
}

void BM_Encode(benchmark::State& state)
{
    const Plane& p = PlaneFor(int(state.range(0)));
    std::vector<uint8_t> buffer(p.count * size_t(p.coder->maxCodeLength) / 8 + 128);
    for (auto _ : state) {
        // A new writer for each pass starts again at the beginning of the buffer.
        zl::BitWriter w;
        zl::InitBitWriter(w, buffer.data(), buffer.size());
        p.encoder->Encode(w, p.symbols.data(), uint32_t(p.count));
        // The flush belongs to the timed work, because without it the last bits would not be in
        // the buffer.
        benchmark::DoNotOptimize(zl::FlushBitWriter(w));
        benchmark::ClobberMemory();
    }
    SetRates(state, p);
}

void BM_Decode(benchmark::State& state)
{
    const Plane& p = PlaneFor(int(state.range(0)));
    std::vector<uint8_t> out(p.symbols.size());
    for (auto _ : state) {
        zl::BitReader r;
        // The reader is set up with the writer's function, which takes a non-const pointer, hence
        // the cast.
        zl::InitBitWriter(r, const_cast<uint8_t*>(p.payload.data()), p.payload.size());
        p.coder->Decode(r, out.data(), uint32_t(p.count));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Checked after the loop, so it costs no measured time. It compares the output of the last
    // pass and marks the run as failed if a symbol differs.
    if (out != p.symbols)
        state.SkipWithError("decoded plane differs");
    SetRates(state, p);
}

// Row by row, as the engine calls it for planes with padded rows.
void BM_DecodeRows(benchmark::State& state)
{
    const Plane& p = PlaneFor(int(state.range(0)));
    std::vector<uint8_t> out(p.symbols.size());
    const size_t rowBytes = size_t(kWidth) * size_t(p.coder->symbolSize);
    for (auto _ : state) {
        zl::BitReader r;
        zl::InitBitWriter(r, const_cast<uint8_t*>(p.payload.data()), p.payload.size());
        // One reader goes through all the rows. The code stream is not aligned at row ends, so a
        // row begins at the bit where the previous one stopped.
        for (int y = 0; y < kHeight; ++y)
            p.coder->Decode(r, out.data() + size_t(y) * rowBytes, kWidth);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (out != p.symbols)
        state.SkipWithError("decoded plane differs");
    SetRates(state, p);
}

// Decode table build from stored lengths, once per plane and frame.
void BM_DecodeTables(benchmark::State& state)
{
    const Plane& p = PlaneFor(int(state.range(0)));
    // A coder of its own, because the shared plane is const and its tables are used by the other
    // benchmarks.
    auto coder = zl::CreateHuffCoder(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            coder->InitTables(int32_t(p.coder->alphabetSize), p.coder->codeLengths.data(), false));
}

// Encode table build from the counts, once per plane and frame.
void BM_EncodeTables(benchmark::State& state)
{
    const Plane& p = PlaneFor(int(state.range(0)));
    // Built again in each pass from the same counts, on a separate coder so that the shared
    // encoder stays as it is.
    auto coder = zl::CreateHuffCoder(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            coder->BuildFromFrequencies(int32_t(p.histogram.size()), p.histogram.data(), true));
}

// Steps through 8, 10, 12 and 14, the depths PlaneFor has planes for.
BENCHMARK(BM_Encode)->DenseRange(8, 14, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->DenseRange(8, 14, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRows)->DenseRange(8, 14, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTables)->DenseRange(8, 14, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeTables)->DenseRange(8, 14, 2)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
