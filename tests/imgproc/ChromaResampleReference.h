/*
 * Computes the expected output of each kernel one sample at a time, so the tests can compare
 * results byte for byte. The horizontal and vertical filters clamp a neighbour's index to the
 * plane, which repeats the edge sample, and the four-tap forms also clamp the result. Halving
 * forms treat f and c as input rows, while V4Tap counts its even rows.
 */
#pragma once
// Plain scalar forms of the chroma resampling kernels, written from their
// formulas with every index held explicitly.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zltest::ref {

// The signed product lets a negative pitch walk towards lower addresses.
template <typename T>
inline T* Row(T* base, int32_t pitch, int32_t r) {
    return base + ptrdiff_t(r) * pitch;
}

inline int Hold(int i, int lo, int hi) { return std::min(std::max(i, lo), hi); }
inline int ClampTo(int v, int hi) { return std::min(std::max(v, 0), hi); }

// Pitches below count samples of T.
inline void H121(const uint8_t* s, uint8_t* d, int32_t sp, int32_t dp, int w, int f, int c) {
    for (int r = f; r < f + c; ++r) {
        const uint8_t* in = Row(s, sp, r);
        uint8_t* out = Row(d, dp, r);
        for (int k = 0; k < (w + 1) / 2; ++k) {
            int x = 2 * k;
            out[k] = uint8_t((in[Hold(x - 1, 0, w - 1)] + 2 * in[x] + in[Hold(x + 1, 0, w - 1)] + 2) >> 2);
        }
    }
}

inline void HV121(const uint8_t* s, uint8_t* d, int32_t sp, int32_t dp, int w, int f, int c) {
    // Dividing both ends of the range keeps adjacent ranges free of gaps and overlaps: rows 0 to 2
    // give output 0, rows 3 to 5 give outputs 1 and 2.
    for (int y = f / 2; y < (f + c) / 2; ++y) {
        const uint8_t* a = Row(s, sp, std::max(2 * y - 1, 0));
        const uint8_t* b = Row(s, sp, 2 * y);
        const uint8_t* e = Row(s, sp, 2 * y + 1);
        // The column sum is rounded here and the row sum again below, so the result can differ
        // from a single 3x3 sum.
        auto v = [&](int x) { x = Hold(x, 0, w - 1); return (a[x] + 2 * b[x] + e[x] + 2) >> 2; };
        uint8_t* out = Row(d, dp, y);
        for (int k = 0; k < (w + 1) / 2; ++k)
            out[k] = uint8_t((v(2 * k - 1) + 2 * v(2 * k) + v(2 * k + 1) + 2) >> 2);
    }
}

template <typename T>
inline void V121(const T* s, T* d, int32_t sp, int32_t dp, int w, int f, int c) {
    for (int y = f / 2; y < (f + c) / 2; ++y) {
        const T* a = Row(s, sp, std::max(2 * y - 1, 0));
        const T* b = Row(s, sp, 2 * y);
        const T* e = Row(s, sp, 2 * y + 1);
        T* out = Row(d, dp, y);
        for (int x = 0; x < w; ++x)
            out[x] = T((int(a[x]) + 2 * int(b[x]) + int(e[x]) + 2) >> 2);
    }
}

inline void Decimate(const uint8_t* s, uint8_t* d, int32_t sp, int32_t dp, int w, int f, int c) {
    for (int r = f; r < f + c; ++r)
        for (int k = 0; k < (w + 1) / 2; ++k)
            Row(d, dp, r)[k] = Row(s, sp, r)[2 * k];
}

inline void H4Tap(const uint8_t* s, uint8_t* d, int32_t sp, int32_t dp, int w, int f, int c) {
    for (int r = f; r < f + c; ++r) {
        const uint8_t* in = Row(s, sp, r);
        uint8_t* out = Row(d, dp, r);
        auto at = [&](int i) { return int(in[Hold(i, 0, w - 1)]); };
        for (int i = 0; i < w; ++i) {
            out[2 * i] = in[i];
            out[2 * i + 1] = uint8_t(ClampTo((9 * (at(i) + at(i + 1)) - at(i - 1) - at(i + 2) + 8) >> 4, 255));
        }
    }
}

template <typename T>
inline void V4Tap(T* plane, int32_t pitch, int w, int n, int f, int c, int maxValue) {
    // Taps come from even rows and results go to odd rows, so filtering in place never feeds an
    // output back in.
    auto even = [&](int k) { return Row(plane, pitch, 2 * Hold(k, 0, n - 1)); };
    for (int i = f; i < f + c; ++i) {
        T* out = Row(plane, pitch, 2 * i + 1);
        for (int x = 0; x < w; ++x) {
            int v = (9 * (int(even(i)[x]) + int(even(i + 1)[x])) - int(even(i - 1)[x]) - int(even(i + 2)[x]) + 8) >> 4;
            out[x] = T(ClampTo(v, maxValue));
        }
    }
}

} // namespace zltest::ref
