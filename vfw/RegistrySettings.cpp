/*
 * Routes settings between the instance's records, the current store and the engine. The short
 * overloads pick the store through SettingsRegistry and pass it to the overloads that take one, so
 * replacing the store redirects later loads and saves.
 */
#include "RegistrySettings.h"

#include "SessionLog.h"
#include "VfwCodecInstance.h"

namespace vfw {

namespace {

RegistryStore* g_store = nullptr;

RegistryStore& DefaultStore() {
#if defined(_WIN32)
    return Win32Registry();
#else
    static MemoryRegistry memory;
    return memory;
#endif
}

} // namespace

RegistryStore& SettingsRegistry() { return g_store ? *g_store : DefaultStore(); }
void UseSettingsRegistry(RegistryStore* store) { g_store = store; }

void LoadGlobalSettings(GlobalCodecSettings& s) { LoadGlobalSettings(SettingsRegistry(), s); }
void SaveGlobalSettings(const GlobalCodecSettings& s) { SaveGlobalSettings(SettingsRegistry(), s); }

void LoadVariantSettings(CodecVariant& v) {
    // Id 0 never reaches the store, and its state stays as the caller left it.
    if (v.id != 0)
        LoadVariantSettings(SettingsRegistry(), v.fourcc, v.state);
}

void SaveVariantSettings(const CodecVariant& v) {
    if (v.id != 0)
        SaveVariantSettings(SettingsRegistry(), v.fourcc, v.state);
}

// Call this after changing either record, so that engine and log both reflect it.
void ApplySettingsToEngine(VfwCodecInstance& instance, const char* reason) {
    instance.engine.SetGlobalSettings(instance.settings);
    instance.engine.SetEncodeState(instance.variant.state);
    LogSettingsBlock(instance.log, reason, instance.settings, instance.variant.state, ProcessorCount());
}

} // namespace vfw
