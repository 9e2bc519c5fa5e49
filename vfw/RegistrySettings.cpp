#include "RegistrySettings.h"

#include "VfwCodecInstance.h"

namespace vfw {

GlobalCodecSettings DefaultGlobalSettings() {
    GlobalCodecSettings s;
    s.Version = 101;
    s.NumDecodeThreads = 1;
    s.AutoDecodeThreads = 1;
    s.DecompSettings_YUV400 = 25;
    s.DecompSettings_YUV420 = 9;
    s.DecompSettings_YUV422 = 1;
    s.DecompSettings_YUV444 = 1;
    s.SuggestRGB = 0;
    s.NotificationSettings = 5;
    s.EnableCodecLog = 0;
    s.IgnoreClientConfig = 0;
    return s;
}

// Registry access is not wired yet: loads keep the defaults, saves do nothing.
void LoadGlobalSettings(GlobalCodecSettings&) {}
void SaveGlobalSettings(const GlobalCodecSettings&) {}
void LoadVariantSettings(CodecVariant&) {}
void SaveVariantSettings(const CodecVariant&) {}

void ApplySettingsToEngine(VfwCodecInstance& instance, const char*) {
    instance.engine.SetGlobalSettings(instance.settings);
    instance.engine.SetEncodeState(instance.variant.state);
}

} // namespace vfw
