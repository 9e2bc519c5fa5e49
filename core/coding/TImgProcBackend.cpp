#include "coding/TImgProcBackend.h"

#include <algorithm>
#include <cstdlib>

namespace zl {

namespace {

inline int Median(int a, int b, int c) { return std::max(std::min(std::max(a, b), c), std::min(a, b)); }

template <typename T>
inline T* Row(PlaneRef p, int32_t y) {
    return reinterpret_cast<T*>(p.data + intptr_t(y) * p.stride);
}

// Residual of one sample at 8 bits.
inline uint8_t Residual8(const uint8_t* cur, const uint8_t* up, int32_t x, int32_t y, int32_t predictor) {
    if (y == 0)
        return x == 0 ? cur[0] : uint8_t(cur[x] - cur[x - 1]);
    if (x == 0)
        return uint8_t(cur[0] - up[0]);
    int L = cur[x - 1], T = up[x], TL = up[x - 1];
    int G = (L + T - TL) & 0xFF;
    int P = predictor == PREDICT_LEFT ? L : predictor == PREDICT_GRADIENT ? G : Median(L, T, G);
    return uint8_t(cur[x] - P);
}

template <int Bits>
inline uint16_t Residual16(const uint16_t* cur, const uint16_t* up, int32_t x, int32_t y, int32_t predictor) {
    constexpr int M = (1 << Bits) - 1;
    if (y == 0)
        return x == 0 ? uint16_t(cur[0] & M) : uint16_t(((cur[x] & M) - (cur[x - 1] & M)) & M);
    if (x == 0)
        return uint16_t(((cur[0] & M) - (up[0] & M)) & M);
    int S = cur[x] & M, L = cur[x - 1] & M, T = up[x] & M, TL = up[x - 1] & M;
    int P = predictor == PREDICT_LEFT ? L : predictor == PREDICT_GRADIENT ? L + T - TL : Median(L, T, L + T - TL);
    return uint16_t((S - P) & M);
}

PredictScores Scores8(PlaneRef plane, int32_t width, int32_t rows) {
    PredictScores s;
    for (int32_t y = 1; y < rows; ++y) {
        const uint8_t* cur = Row<uint8_t>(plane, y);
        const uint8_t* up = Row<uint8_t>(plane, y - 1);
        int32_t d = int32_t((16 - (uintptr_t(cur + 1) & 15)) & 15);
        int32_t h = std::min(d, width - 1);
        int32_t n = (width - 1 - h) / 16 * 16;
        for (int32_t x = 1 + h; x < 1 + h + n; ++x) {
            int L = cur[x - 1], T = up[x], TL = up[x - 1], S = cur[x];
            int G = (L + T - TL) & 0xFF;
            s.left += std::abs(((S - L) & 0xFF) - 128);
            s.gradient += std::abs(((S - G) & 0xFF) - 128);
            s.median += std::abs(((S - Median(L, T, G)) & 0xFF) - 128);
        }
    }
    return s;
}

void Predict8(PlaneRef source, PlaneRef destination, int32_t width, int32_t rows, int32_t predictor) {
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* cur = Row<uint8_t>(source, y);
        const uint8_t* up = y ? Row<uint8_t>(source, y - 1) : nullptr;
        uint8_t* out = Row<uint8_t>(destination, y);
        for (int32_t x = 0; x < width; ++x)
            out[x] = Residual8(cur, up, x, y, predictor);
    }
}

void PredictInPlace8(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) {
    for (int32_t y = rows - 1; y >= 0; --y) {
        uint8_t* cur = Row<uint8_t>(plane, y);
        const uint8_t* up = y ? Row<uint8_t>(plane, y - 1) : nullptr;
        for (int32_t x = width - 1; x >= 0; --x)
            cur[x] = Residual8(cur, up, x, y, predictor);
    }
}

void Unpredict8(PlaneRef plane, int32_t width, int32_t rows, int32_t predictor) {
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* cur = Row<uint8_t>(plane, y);
        const uint8_t* up = y ? Row<uint8_t>(plane, y - 1) : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            int P;
            if (y == 0)
                P = x == 0 ? 0 : cur[x - 1];
            else if (x == 0)
                P = up[0];
            else {
                int L = cur[x - 1], T = up[x], TL = up[x - 1];
                int G = (L + T - TL) & 0xFF;
                P = predictor == PREDICT_LEFT ? L : predictor == PREDICT_GRADIENT ? G : Median(L, T, G);
            }
            cur[x] = uint8_t(cur[x] + P);
        }
    }
}

} // namespace

template <typename T, int Bits>
PredictScores TImgProcBackendBase<T, Bits>::CalcPredictScores(PlaneRef plane, int32_t width, int32_t rows) const {
    if constexpr (Bits == 8)
        return Scores8(plane, width, rows);
    PredictScores s;
    s.median = 1;
    return s;
}

template <typename T, int Bits>
void TImgProcBackendBase<T, Bits>::PredictRows(PlaneRef source, PlaneRef destination, int32_t width, int32_t rows,
                                               int32_t predictor) const {
    if constexpr (Bits == 8) {
        Predict8(source, destination, width, rows, predictor);
        return;
    }
    source.stride = source.stride / 2 * 2;
    destination.stride = destination.stride / 2 * 2;
    for (int32_t y = 0; y < rows; ++y) {
        const uint16_t* cur = Row<uint16_t>(source, y);
        const uint16_t* up = y ? Row<uint16_t>(source, y - 1) : nullptr;
        uint16_t* out = Row<uint16_t>(destination, y);
        for (int32_t x = 0; x < width; ++x)
            out[x] = Residual16<Bits>(cur, up, x, y, predictor);
    }
}

template <typename T, int Bits>
void TImgProcBackendBase<T, Bits>::PredictRowsInPlace(PlaneRef plane, int32_t width, int32_t rows,
                                                      int32_t predictor) const {
    if constexpr (Bits == 8) {
        PredictInPlace8(plane, width, rows, predictor);
        return;
    }
    plane.stride = plane.stride / 2 * 2;
    for (int32_t y = rows - 1; y >= 0; --y) {
        uint16_t* cur = Row<uint16_t>(plane, y);
        const uint16_t* up = y ? Row<uint16_t>(plane, y - 1) : nullptr;
        for (int32_t x = width - 1; x >= 0; --x)
            cur[x] = Residual16<Bits>(cur, up, x, y, predictor);
    }
}

template <typename T, int Bits>
void TImgProcBackendBase<T, Bits>::UnpredictRows(PlaneRef plane, int32_t width, int32_t rows,
                                                 int32_t predictor) const {
    if constexpr (Bits == 8) {
        Unpredict8(plane, width, rows, predictor);
        return;
    }
    constexpr int M = (1 << Bits) - 1;
    plane.stride = plane.stride / 2 * 2;
    for (int32_t y = 0; y < rows; ++y) {
        uint16_t* cur = Row<uint16_t>(plane, y);
        const uint16_t* up = y ? Row<uint16_t>(plane, y - 1) : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            int P;
            if (y == 0)
                P = x == 0 ? 0 : cur[x - 1];
            else if (x == 0)
                P = up[0];
            else {
                int L = cur[x - 1], U = up[x], UL = up[x - 1];
                int G = int16_t(L + U - UL);
                P = predictor == PREDICT_LEFT ? L : predictor == PREDICT_GRADIENT ? L + U - UL : Median(L, U, G);
            }
            cur[x] = uint16_t(y == 0 && x == 0 ? cur[0] : (cur[x] + P) & M);
        }
    }
}

template class TImgProcBackendBase<unsigned char, 8>;
template class TImgProcBackendBase<short, 10>;
template class TImgProcBackendBase<short, 12>;
template class TImgProcBackendBase<short, 14>;

} // namespace zl
