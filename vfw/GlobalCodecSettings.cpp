#include "GlobalCodecSettings.h"

#include "engine/ThreadPool.h"

namespace vfw {

GlobalCodecSettings DefaultGlobalSettings() {
    GlobalCodecSettings s;
    s.Version = 101;
    s.NumDecodeThreads = 1;
    s.AutoDecodeThreads = 1;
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

EncodeState DefaultEncodeState() {
    return EncodeState{202, 1, 1, 4, 2, -1, 0, 2, 0, 1, 0};
}

void ClampEncodeState(EncodeState& s) {
    if (uint32_t(s.CompMethod) > 4 || s.CompMethod == 1)
        s.CompMethod = 4;
    if (s.ColorMatrix != 1 && s.ColorMatrix != 2)
        s.ColorMatrix = 2;
    if (uint32_t(s.CoderMode) > 3)
        s.CoderMode = 2;
}

int32_t ProcessorCount() { return zl::ThreadPool::GetProcessorCount(); }

} // namespace vfw
