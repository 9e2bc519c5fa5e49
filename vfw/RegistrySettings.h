#pragma once
// The driver's persistent settings: the global record and each variant's
// default encode state.
#include "CodecVariants.h"
#include "EngineOps.h"

namespace vfw {

class VfwCodecInstance;

GlobalCodecSettings DefaultGlobalSettings();
// the stored values over the record; missing values keep what is there
void LoadGlobalSettings(GlobalCodecSettings& s);
void SaveGlobalSettings(const GlobalCodecSettings& s);
// the variant's stored encode state; nothing for the generic decoder
void LoadVariantSettings(CodecVariant& v);
void SaveVariantSettings(const CodecVariant& v);

// hands the instance's records to its engine and logs them
void ApplySettingsToEngine(VfwCodecInstance& instance, const char* reason);

} // namespace vfw
