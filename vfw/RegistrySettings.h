#pragma once
// The driver's persistent settings: the global record and each variant's
// default encode state, in the registry the driver was given.
#include "CodecVariants.h"
#include "EngineOps.h"
#include "GlobalCodecSettings.h"
#include "RegistryStore.h"
#include "SettingsStore.h"

namespace vfw {

class VfwCodecInstance;

// The store every load and save goes to: the current user's registry on
// Windows, a process-wide in-memory one elsewhere; tests may put their own.
RegistryStore& SettingsRegistry();
void UseSettingsRegistry(RegistryStore* store); // null: back to the default

// the stored values over the record; missing values keep what is there
void LoadGlobalSettings(GlobalCodecSettings& s);
void SaveGlobalSettings(const GlobalCodecSettings& s);
// the variant's stored encode state; nothing for the generic decoder
void LoadVariantSettings(CodecVariant& v);
void SaveVariantSettings(const CodecVariant& v);

// hands the instance's records to its engine and logs them
void ApplySettingsToEngine(VfwCodecInstance& instance, const char* reason);

} // namespace vfw
