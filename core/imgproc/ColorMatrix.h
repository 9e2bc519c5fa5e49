#pragma once
#include <cstdint>

namespace zl {

// Colour matrices in 13-bit fixed point (8192 = 1.0).
//
// Forward rows weight R, G, B into Y, Cb and Cr; kYOffset is added to Y after
// the shift, 128 to Cb and Cr. Inverse rows: kLumaGain scales (Y - kYOffset),
// kRCr, kGCb, kGCr and kBCb weight Cb - 128 and Cr - 128 into R, G and B.
struct Rec601_Full {
    static constexpr int32_t kYR = 2449, kYG = 4809, kYB = 934, kYOffset = 0;
    static constexpr int32_t kCbR = -1376, kCbG = -2702, kCbB = 4080;
    static constexpr int32_t kCrR = 4080, kCrG = -3415, kCrB = -662;
    static constexpr int32_t kLumaGain = 8192, kRCr = 11530, kGCb = -2829, kGCr = -5872, kBCb = 14573;
};

struct Rec709_Full {
    static constexpr int32_t kYR = 1742, kYG = 5859, kYB = 591, kYOffset = 0;
    static constexpr int32_t kCbR = -934, kCbG = -3144, kCbB = 4080;
    static constexpr int32_t kCrR = 4080, kCrG = -3705, kCrB = -373;
    static constexpr int32_t kLumaGain = 8192, kRCr = 12952, kGCb = -1540, kGCr = -3849, kBCb = 15261;
};

struct Rec601_Limited {
    static constexpr int32_t kYR = 2104, kYG = 4130, kYB = 802, kYOffset = 16;
    static constexpr int32_t kCbR = -1213, kCbG = -2383, kCbB = 3598;
    static constexpr int32_t kCrR = 3598, kCrG = -3012, kCrB = -584;
    static constexpr int32_t kLumaGain = 9539, kRCr = 13075, kGCb = -3208, kGCr = -6659, kBCb = 16525;
};

struct Rec709_Limited {
    static constexpr int32_t kYR = 1496, kYG = 5032, kYB = 508, kYOffset = 16;
    static constexpr int32_t kCbR = -823, kCbG = -2773, kCbB = 3598;
    static constexpr int32_t kCrR = 3598, kCrG = -3267, kCrB = -329;
    static constexpr int32_t kLumaGain = 9539, kRCr = 14686, kGCb = -1746, kGCr = -4365, kBCb = 17305;
};

namespace colour {

constexpr int32_t kRound = 4096;
constexpr int kShift = 13;

// The sums below are signed; >> is an arithmetic shift, so every result is
// the floor of sum / 8192 (halves rounded up by the added 4096).
inline uint8_t ClampByte(int32_t v) { return uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : v); }

// Forward results always lie in 0..255, so the byte is the whole value.
template <class M>
inline uint8_t Luma(int32_t r, int32_t g, int32_t b) {
    return uint8_t(((M::kYR * r + M::kYG * g + M::kYB * b + kRound) >> kShift) + M::kYOffset);
}
template <class M>
inline uint8_t Cb(int32_t r, int32_t g, int32_t b) {
    return uint8_t(((M::kCbR * r + M::kCbG * g + M::kCbB * b + kRound) >> kShift) + 128);
}
template <class M>
inline uint8_t Cr(int32_t r, int32_t g, int32_t b) {
    return uint8_t(((M::kCrR * r + M::kCrG * g + M::kCrB * b + kRound) >> kShift) + 128);
}

// Inverse: each channel clamped to 0..255 after the shift.
template <class M>
inline void ToRgb(int32_t y, int32_t cb, int32_t cr, uint8_t& r, uint8_t& g, uint8_t& b) {
    const int32_t l = M::kLumaGain * (y - M::kYOffset);
    const int32_t u = cb - 128, v = cr - 128;
    r = ClampByte((l + M::kRCr * v + kRound) >> kShift);
    g = ClampByte((l + M::kGCb * u + M::kGCr * v + kRound) >> kShift);
    b = ClampByte((l + M::kBCb * u + kRound) >> kShift);
}

// Inverse with neutral chroma: the grey level of a luma sample.
template <class M>
inline uint8_t GreyFromLuma(int32_t y) {
    return ClampByte((M::kLumaGain * (y - M::kYOffset) + kRound) >> kShift);
}

} // namespace colour
} // namespace zl
