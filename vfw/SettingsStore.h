#pragma once
// Global and per-variant settings in the registry of the current user.
#include <cstdint>
#include <string>

#include "GlobalCodecSettings.h"
#include "RegistryStore.h"

namespace vfw {

constexpr const char* kSettingsKey = "Software\\Zephlane";

// "Software\Zephlane\" followed by the FourCC's four characters.
std::string VariantKeyPath(uint32_t fourcc);

// Fields replaced by the values that can be read; NumDecodeThreads becomes the
// processor count when its value is missing.
void LoadGlobalSettings(RegistryStore& reg, GlobalCodecSettings& s);
// Writes the 11 fields and removes the values of the older layout.
void SaveGlobalSettings(RegistryStore& reg, const GlobalCodecSettings& s);
// Legacy global values first, then the variant's own; clamps at the end.
void LoadVariantSettings(RegistryStore& reg, uint32_t fourcc, EncodeState& s);
void SaveVariantSettings(RegistryStore& reg, uint32_t fourcc, const EncodeState& s);

// The Adobe plug-ins' log switch in the global key.
bool ReadAdobeLogEnabled(RegistryStore& reg);
void WriteAdobeLogEnabled(RegistryStore& reg, bool on);

} // namespace vfw
