#pragma once
// Plain scalar references for the prediction, scoring, reconstruction and
// histogram kernels, and a plane buffer for running the kernels on awkward
// layouts: any offset within 16 bytes, any stride (negative ones included),
// the plane ending exactly where its allocation ends, and the bytes between
// rows checked afterwards.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "coding/ImgProcBackend.h"
#include "support/TestData.h"

namespace zltest {

// Dense plane of sample values, row-major, width * rows.
struct Dense {
    int32_t width = 0, rows = 0;
    std::vector<uint32_t> v;
    Dense() = default;
    Dense(int32_t w, int32_t r) : width(w), rows(r), v(size_t(w) * size_t(r)) {}
    uint32_t& at(int32_t x, int32_t y) { return v[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t at(int32_t x, int32_t y) const { return v[size_t(y) * size_t(width) + size_t(x)]; }
    bool operator==(const Dense&) const = default;
};

inline int RefMedian(int a, int b, int c) { return std::max(std::min(std::max(a, b), c), std::min(a, b)); }

// Prediction of a value in the plane: 8 bits wrap the gradient to a byte and
// compare unsigned; deeper planes compare signed 16-bit values.
inline int RefPrediction(int bits, int predictor, int L, int T, int TL) {
    if (predictor == zl::PREDICT_LEFT)
        return L;
    if (bits == 8) {
        const int g = (L + T - TL) & 0xFF;
        return predictor == zl::PREDICT_GRADIENT ? g : RefMedian(L, T, g);
    }
    if (predictor == zl::PREDICT_GRADIENT)
        return L + T - TL;
    return RefMedian(int16_t(L), int16_t(T), int16_t(L + T - TL));
}

// Residuals: samples are masked to the bit depth as they are read.
inline Dense RefPredict(int bits, const Dense& s, int predictor) {
    const uint32_t m = (1u << bits) - 1;
    Dense r(s.width, s.rows);
    for (int32_t y = 0; y < s.rows; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            const int S = int(s.at(x, y) & m);
            int p;
            if (y == 0)
                p = x == 0 ? 0 : int(s.at(x - 1, 0) & m);
            else if (x == 0)
                p = int(s.at(0, y - 1) & m);
            else
                p = RefPrediction(bits, predictor, int(s.at(x - 1, y) & m), int(s.at(x, y - 1) & m),
                                  int(s.at(x - 1, y - 1) & m));
            r.at(x, y) = uint32_t(S - p) & m;
        }
    return r;
}

// Reconstruction: row 0, column 0 is kept as stored.
inline Dense RefUnpredict(int bits, const Dense& r, int predictor) {
    const uint32_t m = (1u << bits) - 1;
    Dense s = r;
    for (int32_t y = 0; y < s.rows; ++y)
        for (int32_t x = 0; x < s.width; ++x) {
            if (y == 0 && x == 0)
                continue;
            int p;
            if (y == 0)
                p = int(s.at(x - 1, 0));
            else if (x == 0)
                p = int(s.at(0, y - 1));
            else
                p = RefPrediction(bits, predictor, int(s.at(x - 1, y)), int(s.at(x, y - 1)), int(s.at(x - 1, y - 1)));
            s.at(x, y) = uint32_t(int(r.at(x, y)) + p) & m;
        }
    return s;
}

// Sampled histogram: columns 0, 4, 8, ... of every row.
inline std::vector<uint64_t> RefHistogram(int bits, const Dense& r) {
    std::vector<uint64_t> h(size_t(1) << bits);
    for (int32_t y = 0; y < r.rows; ++y)
        for (int32_t x = 0; x < r.width; x += 4)
            ++h[r.at(x, y) & ((1u << bits) - 1)];
    return h;
}

// Scores of one 8-bit row segment with its neighbours in memory.
inline zl::PredictScores RefScoresRow8(const uint8_t* first, int32_t count, int32_t stride) {
    zl::PredictScores s;
    const uint8_t* up = first - stride;
    for (int32_t i = 0; i < count; ++i) {
        const int S = first[i], L = first[i - 1], T = up[i], TL = up[i - 1];
        s.left += std::abs(((S - RefPrediction(8, 1, L, T, TL)) & 0xFF) - 128);
        s.gradient += std::abs(((S - RefPrediction(8, 2, L, T, TL)) & 0xFF) - 128);
        s.median += std::abs(((S - RefPrediction(8, 3, L, T, TL)) & 0xFF) - 128);
    }
    return s;
}

// Scores of a block: rows 1 and later, each row's whole 16-byte vectors after
// column 1's run up to the first 16-byte boundary.
inline zl::PredictScores RefScores8(zl::PlaneRef p, int32_t width, int32_t rows) {
    zl::PredictScores s;
    for (int32_t y = 1; y < rows; ++y) {
        const uint8_t* row = p.data + ptrdiff_t(y) * p.stride;
        int32_t x = 1;
        while (x < width && (reinterpret_cast<uintptr_t>(row + x) & 15) != 0)
            ++x;
        const int32_t n = (width - x) / 16 * 16;
        const zl::PredictScores r = RefScoresRow8(row + x, n, p.stride);
        s.left += r.left;
        s.gradient += r.gradient;
        s.median += r.median;
    }
    return s;
}

// A plane of width x rows samples of bps bytes with row 0 at a given offset
// within 16 bytes and a given stride in bytes. The allocation ends exactly
// with the plane's last byte in memory; everything outside the rows' first
// width samples is random filler that Untouched() checks.
class TestPlane {
public:
    TestPlane(int32_t width, int32_t rows, int32_t bps, int32_t stride, int32_t offset, Rng& rng)
        : width_(width), rows_(rows), bps_(bps), stride_(stride) {
        const size_t step = size_t(std::abs(stride));
        const size_t extent = step * size_t(rows - 1) + size_t(width) * size_t(bps);
        const size_t row0 = stride >= 0 ? 0 : step * size_t(rows - 1);
        pad_ = (size_t(offset) - row0 % 16 + 16) % 16;
        size_ = pad_ + extent;
        mem_ = static_cast<uint8_t*>(::operator new(size_, std::align_val_t(16)));
        rng.Fill(mem_, size_);
        data_ = mem_ + pad_ + row0;
        snapshot_.assign(mem_, mem_ + size_);
    }
    ~TestPlane() { ::operator delete(mem_, std::align_val_t(16)); }
    TestPlane(const TestPlane&) = delete;
    TestPlane& operator=(const TestPlane&) = delete;

    zl::PlaneRef Ref() const { return {data_, stride_, 0}; }
    uint8_t* Row(int32_t y) const { return data_ + ptrdiff_t(y) * stride_; }

    uint32_t Get(int32_t x, int32_t y) const {
        if (bps_ == 1)
            return Row(y)[x];
        uint16_t w;
        std::memcpy(&w, Row(y) + 2 * x, 2);
        return w;
    }
    void Set(int32_t x, int32_t y, uint32_t v) {
        if (bps_ == 1) {
            Row(y)[x] = uint8_t(v);
        } else {
            const uint16_t w = uint16_t(v);
            std::memcpy(Row(y) + 2 * x, &w, 2);
        }
    }
    void Store(const Dense& d) {
        for (int32_t y = 0; y < rows_; ++y)
            for (int32_t x = 0; x < width_; ++x)
                Set(x, y, d.at(x, y));
        Seal();
    }
    Dense Load() const {
        Dense d(width_, rows_);
        for (int32_t y = 0; y < rows_; ++y)
            for (int32_t x = 0; x < width_; ++x)
                d.at(x, y) = Get(x, y);
        return d;
    }
    // Takes the current bytes as the reference for Untouched().
    void Seal() { snapshot_.assign(mem_, mem_ + size_); }
    // No byte outside the samples of the rows has changed.
    bool Untouched() const {
        std::vector<uint8_t> now(mem_, mem_ + size_);
        for (int32_t y = 0; y < rows_; ++y) {
            const size_t at = size_t(Row(y) - mem_);
            std::memcpy(now.data() + at, snapshot_.data() + at, size_t(width_) * size_t(bps_));
        }
        return now == snapshot_;
    }

private:
    int32_t width_, rows_, bps_, stride_;
    size_t pad_ = 0, size_ = 0;
    uint8_t* mem_ = nullptr;
    uint8_t* data_ = nullptr;
    std::vector<uint8_t> snapshot_;
};

// Stride layouts the sweeps rotate through, in bytes for bps-byte samples.
enum StrideKind { STRIDE_TIGHT, STRIDE_ODD, STRIDE_PADDED, STRIDE_NEGATIVE, STRIDE_KINDS };

inline int32_t StrideFor(StrideKind k, int32_t width, int32_t bps) {
    const int32_t tight = width * bps;
    switch (k) {
    case STRIDE_TIGHT: return tight;
    case STRIDE_ODD: return tight + 3 * bps; // an odd number of samples more
    case STRIDE_PADDED: return (tight + 63) / 64 * 64 + 32;
    default: return -(tight + 5 * bps);
    }
}

// Sample values that stress wrapping: extremes, near-extremes and random.
inline Dense RandomSamples(int32_t width, int32_t rows, int bits, Rng& rng, uint32_t wordMask = 0) {
    const uint32_t m = (1u << bits) - 1;
    Dense d(width, rows);
    const int mode = int(rng.Below(3));
    for (auto& v : d.v) {
        const uint32_t pick = rng.Below(8);
        if (mode == 0 || pick >= 4)
            v = uint32_t(rng.Next()) & m;
        else
            v = pick == 0 ? 0 : pick == 1 ? m : pick == 2 ? 1 : m - 1;
        v |= uint32_t(rng.Next()) & wordMask;
    }
    if (mode == 2) { // smooth ramps: residuals near zero
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < width; ++x)
                d.at(x, y) = (uint32_t(x * 3 + y * 5) + rng.Below(3)) & m;
    }
    return d;
}

} // namespace zltest
