#pragma once
// Writes the sample AVI files that the independent readers check: real
// compressed frames of a moving picture, with or without PCM audio.
#include <cstdint>
#include <string>
#include <vector>

namespace zltest {

struct AviSample {
    const char* name;       // file name
    uint16_t channels;      // 0: video only
    uint16_t bits;
    uint32_t channelMask;
    bool segments;          // small limits: three RIFF segments
};

constexpr int kSampleFrames = 10;
constexpr int kSampleWidth = 320, kSampleHeight = 240, kSampleRate = 25;
constexpr uint32_t kSampleAudioRate = 48000;

extern const AviSample kAviSamples[4];

// Byte c (B, G, R, X) of pixel (x, y) of frame f of the samples, BGRX.
inline uint8_t SamplePixel(int f, int x, int y, int c) {
    switch (c) {
    case 0:
        return uint8_t(x + f * 8);
    case 1:
        return uint8_t(y * 2 - f * 3);
    case 2:
        return uint8_t((x ^ y) + f);
    default:
        return 255;
    }
}

// Writes one sample into folder; the compressed frames go to frames. Returns an error text or "".
std::string WriteAviSample(const AviSample& s, const std::string& folder, std::vector<std::vector<uint8_t>>* frames);

} // namespace zltest
