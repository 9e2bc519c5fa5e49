#pragma once
// The driver's global settings record: its defaults and the meaning of its bits.
#include <cstdint>

#include "CodecVariants.h"
#include "EngineOps.h"

namespace vfw {

// Global record with the driver's defaults (decode threads 1).
GlobalCodecSettings DefaultGlobalSettings();

// NotificationSettings bits.
constexpr int32_t kNotifyCompressIcon = 1, kNotifyCompressBalloon = 2, kNotifyDecompressIcon = 4,
                  kNotifyDecompressBalloon = 8;
// Decode-conversion mask bits: bit n allows the family of compressed id 101 + n.
constexpr int32_t kMaskRgb = 1, kMaskYuv444 = 4, kMaskYuv422 = 8, kMaskYuv420 = 16;

} // namespace vfw
