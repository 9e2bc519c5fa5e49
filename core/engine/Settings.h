#pragma once
#include <cstdint>

namespace zl {

// Global settings: 11 int32 in the order the driver stores them.
struct GlobalCodecSettings {
    int32_t Version = 101;
    int32_t NumDecodeThreads = 1;
    int32_t AutoDecodeThreads = 1;
    int32_t DecompSettings_YUV400 = -1;
    int32_t DecompSettings_YUV420 = -1;
    int32_t DecompSettings_YUV422 = -1;
    int32_t DecompSettings_YUV444 = -1;
    int32_t SuggestRGB = 0;
    int32_t NotificationSettings = 5;
    int32_t EnableCodecLog = 0;
    int32_t IgnoreClientConfig = 0;
};
static_assert(sizeof(GlobalCodecSettings) == 44);

// Per-stream encode settings, in the order of the driver's 44-byte state.
struct EncodeState {
    int32_t Version = 202;
    int32_t NumEncodeThreads = 1;
    int32_t AutoEncodeThreads = 1;
    int32_t CompMethod = 4;
    int32_t CoderMode = 2;
    int32_t InputColorSpace = -1;
    int32_t Interlaced = 0;
    int32_t ColorMatrix = 2;
    int32_t FullRangeYUV = 0;
    int32_t InterpolateDownscale = 1;
    int32_t reserved = 0;
};
static_assert(sizeof(EncodeState) == 44);

} // namespace zl
