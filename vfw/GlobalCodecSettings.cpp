/*
 * Supplies the starting values of the global record; a load over it keeps them wherever nothing is
 * stored.
 */
#include "GlobalCodecSettings.h"

namespace vfw {

GlobalCodecSettings DefaultGlobalSettings() {
    GlobalCodecSettings s;
    s.Version = 101;
    s.NumDecodeThreads = 1;
    s.AutoDecodeThreads = 1;
    // 1 | 8 | 16 = 25, so the 4:4:4 bit (4) stays off.
    s.DecompSettings_YUV400 = kMaskRgb | kMaskYuv422 | kMaskYuv420;
    s.DecompSettings_YUV420 = kMaskRgb | kMaskYuv422;
    s.DecompSettings_YUV422 = kMaskRgb;
    s.DecompSettings_YUV444 = kMaskRgb;
    s.SuggestRGB = 0;
    s.NotificationSettings = kNotifyCompressIcon | kNotifyDecompressIcon;
    s.EnableCodecLog = 0;
    s.IgnoreClientConfig = 0;
    return s;
}

} // namespace vfw
