#pragma once
// Runs a chroma converter over a frame the way the engine schedules it:
// bands of one block height, a producer step per band standing in for the
// split or the decoding of the band's source rows, then one item per
// converter pass, a new phase before every pass that reads other bands,
// fields converted one by one, bands spread over threads.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "coding/ImgProcBackend.h"
#include "imgproc/ImgProcConverter.h"
#include "support/TestData.h"

namespace zltest {

struct DriverOptions {
    int threads = 1;
    bool interlaced = false;
    bool reverse = false; // single thread: run the bands bottom-up
    int blockHeight = 28;
};

// The band's source rows are produced in phase 0 before any conversion item.
using BandProducer = std::function<void(int firstRow, int endRow)>;

inline void RunConverterFrame(const zl::ImgProcConverter& conv, const zl::PlaneRef src[4],
                              const zl::PlaneRef dst[4], int width, int height, const DriverOptions& opt,
                              const BandProducer& produce) {
    const int bh = opt.blockHeight;
    const int bands = (height + bh - 1) / bh;
    struct Item {
        int phase, pass;
    };
    std::vector<Item> items;
    int phase = 0;
    for (int j = 0; j < conv.PassCount(); ++j) {
        int32_t g = 0;
        conv.PassRowGranularity(j, &g);
        const int perField = opt.interlaced ? bh / 2 : bh;
        if (height != bh && (g == 0 || perField % g != 0))
            ++phase;
        items.push_back({phase, j});
    }
    auto convertBand = [&](int band, int pass) {
        const int first = band * bh, end = std::min(height, first + bh);
        if (!opt.interlaced) {
            conv.ConvertRowRange(src, dst, width, height, zl::RowRange{first, end - first}, pass);
            return;
        }
        zl::PlaneRef s[4], d[4];
        for (int i = 0; i < 4; ++i) {
            s[i] = {src[i].data, src[i].stride * 2, src[i].size};
            d[i] = {dst[i].data, dst[i].stride * 2, dst[i].size};
        }
        const zl::RowRange field{first / 2, (end - first) / 2};
        conv.ConvertRowRange(s, d, width, height / 2, field, pass);
        for (int i = 0; i < 4; ++i) {
            if (s[i].data)
                s[i].data += src[i].stride;
            if (d[i].data)
                d[i].data += dst[i].stride;
        }
        conv.ConvertRowRange(s, d, width, height / 2, field, pass);
    };
    auto runBand = [&](int p, int band) {
        if (p == 0 && produce)
            produce(band * bh, std::min(height, band * bh + bh));
        for (const Item& it : items)
            if (it.phase == p)
                convertBand(band, it.pass);
    };
    for (int p = 0; p <= phase; ++p) {
        if (opt.threads <= 1) {
            for (int k = 0; k < bands; ++k)
                runBand(p, opt.reverse ? bands - 1 - k : k);
            continue;
        }
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < opt.threads; ++t)
            pool.emplace_back([&] {
                for (int k; (k = next.fetch_add(1)) < bands;)
                    runBand(p, k);
            });
        for (auto& t : pool)
            t.join();
    }
}

// The planes of one plane set for a frame, each in its own guarded buffer:
// either 16-byte aligned rows at an aligned pitch (like the engine's own
// planes) or rows at an odd address and pitch (like a host's planes).
class TestFrame {
public:
    TestFrame(const zl::ImgProcBackend& set, int width, int height, bool alignedRows, Rng& rng) {
        for (int i = 0; i < set.PlaneCount() && i < 4; ++i) {
            const int rowBytes = set.PlaneWidth(i, width) * set.BytesPerSample();
            rows_[i] = set.PlaneRows(i, height);
            rowBytes_[i] = rowBytes;
            const int pitch = alignedRows ? (rowBytes + 15) / 16 * 16 : rowBytes + 3;
            buf_[i] = std::make_unique<GuardedBuffer>(size_t(pitch) * size_t(rows_[i]), alignedRows ? 0 : 5 + i);
            rng.Fill(buf_[i]->data(), buf_[i]->size());
            ref_[i] = {buf_[i]->data(), pitch, int32_t(buf_[i]->size())};
        }
    }
    const zl::PlaneRef* planes() const { return ref_; }
    const zl::PlaneRef& operator[](int i) const { return ref_[i]; }
    int rows(int i) const { return rows_[i]; }
    int rowBytes(int i) const { return rowBytes_[i]; }
    uint8_t* Row(int i, int r) const { return ref_[i].data + ptrdiff_t(r) * ref_[i].stride; }
    std::vector<uint8_t> Bytes(int i) const {
        return std::vector<uint8_t>(buf_[i]->data(), buf_[i]->data() + buf_[i]->size());
    }
    void Assign(int i, const std::vector<uint8_t>& bytes) { std::memcpy(buf_[i]->data(), bytes.data(), bytes.size()); }
    bool Intact() const {
        for (const auto& b : buf_)
            if (b && !b->Intact())
                return false;
        return true;
    }

private:
    std::unique_ptr<GuardedBuffer> buf_[4];
    zl::PlaneRef ref_[4] = {};
    int rows_[4] = {};
    int rowBytes_[4] = {};
};

} // namespace zltest
