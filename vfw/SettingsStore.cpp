/*
 * Moves settings between plain structures and registry values, driven by tables that pair a value
 * name with a structure member. Loading overwrites only the fields whose values can be read, so
 * the caller's defaults survive gaps. Saving writes the whole table and gives up silently if the
 * key cannot be created. Variants live in sub-keys of the global key and fall back on older values
 * stored in the global key itself.
 */
#include "SettingsStore.h"

namespace vfw {

namespace {

// A null key or a failed read leaves the field as it was. This lets several sources be read in
// turn, the later one winning.
void Read(RegistryKey* key, const char* name, int32_t& field) {
    int32_t v;
    if (key && key->ReadInt32(name, v))
        field = v;
}

// a registry value and the field it holds
template <class Record> struct Field {
    // A member pointer lets one loop serve the fields of a record; s.*member picks the field in a
    // given object.
    const char* name;
    int32_t Record::*member;
};
constexpr Field<GlobalCodecSettings> kGlobalFields[] = {
    {"Version", &GlobalCodecSettings::Version},
    {"NumDecodeThreads", &GlobalCodecSettings::NumDecodeThreads},
    {"AutoDecodeThreads", &GlobalCodecSettings::AutoDecodeThreads},
    {"DecompSettings_YUV400", &GlobalCodecSettings::DecompSettings_YUV400},
    {"DecompSettings_YUV420", &GlobalCodecSettings::DecompSettings_YUV420},
    {"DecompSettings_YUV422", &GlobalCodecSettings::DecompSettings_YUV422},
    {"DecompSettings_YUV444", &GlobalCodecSettings::DecompSettings_YUV444},
    {"SuggestRGB", &GlobalCodecSettings::SuggestRGB},
    {"NotificationSettings", &GlobalCodecSettings::NotificationSettings},
    {"EnableCodecLog", &GlobalCodecSettings::EnableCodecLog},
    {"IgnoreClientConfig", &GlobalCodecSettings::IgnoreClientConfig},
};

// Deleted from the global key by SaveGlobalSettings. Some, such as CompMethod, are also fallbacks
// in kLegacyFields, so after a global save a variant without its own values no longer finds them.
constexpr const char* kLegacyValues[] = {"AdaptiveCoding", "NumThreads",   "AutoThreads",  "CompressMode",
                                         "EnableRGBA",     "CompMethod",   "CoderType",    "InputColorSpace",
                                         "Interlaced",     "ColorMatrix",  "FullRangeYUV", "InterpolateDownscale"};

using StateField = Field<EncodeState>;
// stored per variant, in writing order
constexpr StateField kVariantFields[] = {
    {"Version", &EncodeState::Version},
    {"NumEncodeThreads", &EncodeState::NumEncodeThreads},
    {"AutoEncodeThreads", &EncodeState::AutoEncodeThreads},
    {"CompMethod", &EncodeState::CompMethod},
    {"InputColorSpace", &EncodeState::InputColorSpace},
    {"Interlaced", &EncodeState::Interlaced},
    {"ColorMatrix", &EncodeState::ColorMatrix},
    {"FullRangeYUV", &EncodeState::FullRangeYUV},
    {"InterpolateDownscale", &EncodeState::InterpolateDownscale},
};
// the older layout's fallbacks in the global key
constexpr StateField kLegacyFields[] = {
    {"AutoThreads", &EncodeState::AutoEncodeThreads},
    {"CompMethod", &EncodeState::CompMethod},
    {"InputColorSpace", &EncodeState::InputColorSpace},
    {"Interlaced", &EncodeState::Interlaced},
    {"ColorMatrix", &EncodeState::ColorMatrix},
    {"FullRangeYUV", &EncodeState::FullRangeYUV},
    {"InterpolateDownscale", &EncodeState::InterpolateDownscale},
};

} // namespace

std::string VariantKeyPath(uint32_t fourcc) {
    std::string path = kSettingsKey;
    path += '\\';
    // Lowest byte first: 0x34363248 gives 0x48, 0x32, 0x36, 0x34, that is "H264".
    for (int i = 0; i < 4; ++i)
        path += char(fourcc >> (8 * i) & 0xFF);
    return path;
}

void LoadGlobalSettings(RegistryStore& reg, GlobalCodecSettings& s) {
    auto key = reg.CreateKey(kSettingsKey);
    // Set before the loop, so that a stored count replaces it.
    s.NumDecodeThreads = int32_t(ProcessorCount());
    // Version is written, never read
    for (const auto& f : kGlobalFields)
        if (f.member != &GlobalCodecSettings::Version)
            Read(key.get(), f.name, s.*f.member);
}

void SaveGlobalSettings(RegistryStore& reg, const GlobalCodecSettings& s) {
    auto key = reg.CreateKey(kSettingsKey);
    if (!key)
        return;
    for (const auto& f : kGlobalFields)
        key->WriteDword(f.name, s.*f.member);
    for (const char* name : kLegacyValues)
        key->DeleteValue(name);
}

void LoadVariantSettings(RegistryStore& reg, uint32_t fourcc, EncodeState& s) {
    auto global = reg.CreateKey(kSettingsKey);
    auto own = reg.CreateKey(VariantKeyPath(fourcc).c_str());
    for (const StateField& f : kLegacyFields)
        Read(global.get(), f.name, s.*f.member);
    // The fallbacks hold no thread count, so the processor count is the default until the
    // variant's own value is read below.
    s.NumEncodeThreads = int32_t(ProcessorCount());
    for (const StateField& f : kVariantFields)
        if (f.member != &EncodeState::Version)
            Read(own.get(), f.name, s.*f.member);
    // Not stored in any table; whatever the caller had is replaced. Clamping comes last so that it
    // covers the values just read.
    s.CoderMode = 2;
    ClampEncodeState(s);
}

void SaveVariantSettings(RegistryStore& reg, uint32_t fourcc, const EncodeState& s) {
    auto key = reg.CreateKey(VariantKeyPath(fourcc).c_str());
    if (!key)
        return;
    for (const StateField& f : kVariantFields)
        key->WriteDword(f.name, s.*f.member);
}

bool ReadAdobeLogEnabled(RegistryStore& reg) {
    auto key = reg.OpenKeyForReading(kSettingsKey);
    int32_t v = 0;
    // A missing key or value counts as off, and any number other than 0 as on.
    return key && key->ReadInt32("EnableAdobeLog", v) && v != 0;
}

void WriteAdobeLogEnabled(RegistryStore& reg, bool on) {
    if (auto key = reg.CreateKey(kSettingsKey))
        key->WriteDword("EnableAdobeLog", on ? 1 : 0);
}

} // namespace vfw
