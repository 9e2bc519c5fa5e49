/*
 * Carries settings between their stores, the dialog models and whichever dialog host is in use.
 * Each configure path builds a model from copies, lets the host run it modally, and writes values
 * back only when the host reports OK. ConfigureInstance changes one open codec instance, while
 * RunConfigure loads and saves the stored global and per-variant settings.
 */
#include "ConfigureDialog.h"

#include "RegistrySettings.h"
#include "VfwCodecInstance.h"

namespace vfw {

#if defined(_WIN32)
DialogHost& Win32DialogHost();
#endif

namespace {

// Answers every dialog as cancelled, so where there are no Win32 windows the callers below take
// their no-change path.
class CancellingHost final : public DialogHost {
public:
    bool RunConfig(ConfigModel&, Lparam) override { return false; }
    bool RunCompression(CompressionSettingsModel&, Lparam) override { return false; }
    bool RunAdobe(Lparam) override { return false; }
    void WarnIgnoredSettings(Lparam) override {}
    std::string ProgramPath() override { return {}; }
};

DialogHost* g_host = nullptr;

DialogHost& DefaultHost() {
#if defined(_WIN32)
    return Win32DialogHost();
#else
    static CancellingHost host;
    return host;
#endif
}

} // namespace

DialogHost& Dialogs() { return g_host ? *g_host : DefaultHost(); }
// The pointer is kept without ownership, so the host must outlive its use here or be replaced with
// null first.
void UseDialogHost(DialogHost* host) { g_host = host; }

const char* BuildBitsText() { return sizeof(void*) == 8 ? "(64 bit)" : "(32 bit)"; }

std::vector<DialogVariant> ToDialogVariants(const std::vector<CodecVariant>& variants) {
    std::vector<DialogVariant> out;
    for (const CodecVariant& v : variants)
        out.push_back({v.id, v.fourcc, v.longName, v.state});
    return out;
}

Lresult ConfigureInstance(VfwCodecInstance& instance, Lparam owner) {
    // Id 0 is the generic decoder, which has no encode settings to edit, so it is refused before
    // any window opens.
    if (instance.variant.id == 0)
        return kIcerrUnsupported;
    DialogHost& host = Dialogs();
    // When client settings are ignored, the dialog still opens after the warning, but its result
    // is dropped below.
    const bool ignored = instance.settings.IgnoreClientConfig != 0;
    if (ignored)
        host.WarnIgnoredSettings(owner);
    CompressionSettingsModel model(ToDialogVariants({instance.variant}), true, host.ProgramPath(),
                                   int32_t(ProcessorCount()));
    // The Empty test has to come before SelectedVariant, which throws on an empty list.
    if (host.RunCompression(model, owner) && !ignored && !model.Empty()) {
        const DialogVariant& chosen = model.SelectedVariant();
        instance.variant.state = chosen.state;
        ApplySettingsToEngine(instance, "from client dialog");
    }
    return kIcerrOk;
}

void RunConfigure(Lparam owner) {
    // Defaults are filled in before the load is run over them.
    GlobalCodecSettings settings = DefaultGlobalSettings();
    LoadGlobalSettings(settings);
    std::vector<CodecVariant> variants = BuildCodecVariants();
    for (CodecVariant& v : variants)
        LoadVariantSettings(v);
    ConfigModel model(settings, ToDialogVariants(variants));
    // A cancel leaves before either save below.
    if (!Dialogs().RunConfig(model, owner))
        return;
    SaveGlobalSettings(model.settings);
    // The generic decoder stays in the model's list but has no encode state worth saving, so it is
    // skipped.
    for (const DialogVariant& v : model.variants)
        if (v.id != 0)
            SaveVariantSettings(SettingsRegistry(), v.fourcc, v.state);
}

void RunConfigureAdobe(Lparam owner) { Dialogs().RunAdobe(owner); }

} // namespace vfw
