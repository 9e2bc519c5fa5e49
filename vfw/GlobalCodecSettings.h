#pragma once
// The driver's two 44-byte settings records, their defaults and clamps.
#include <cstdint>

#include "engine/Settings.h"

namespace vfw {

using zl::EncodeState;
using zl::GlobalCodecSettings;

// Global record with the driver's defaults (decode threads 1).
GlobalCodecSettings DefaultGlobalSettings();
// Encode state every variant starts from.
EncodeState DefaultEncodeState();
// Clamps applied to every state that comes from outside: method 1 or above
// 4 (unsigned) becomes 4, a matrix other than 1 or 2 becomes 2, a coder mode
// above 3 (unsigned) becomes 2.
void ClampEncodeState(EncodeState& s);
// Processors reported by the system.
int32_t ProcessorCount();

// NotificationSettings bits.
constexpr int32_t kNotifyCompressIcon = 1, kNotifyCompressBalloon = 2, kNotifyDecompressIcon = 4,
                  kNotifyDecompressBalloon = 8;
// Decode-conversion mask bits: bit n allows the family of compressed id 101 + n.
constexpr int32_t kMaskRgb = 1, kMaskYuv444 = 4, kMaskYuv422 = 8, kMaskYuv420 = 16;

} // namespace vfw
