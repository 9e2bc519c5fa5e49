#pragma once
// The settings dialogs' work around the windows: what Configure,
// ConfigureAdobe and ICM_CONFIGURE read, show and write. The windows
// themselves come from a dialog host (Win32 in the driver, a fake in tests).
#include <string>
#include <vector>

#include "CodecVariants.h"
#include "DialogModels.h"
#include "VfwAbi.h"

namespace vfw {

class VfwCodecInstance;

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // each runs its dialog modally; true when it ended with OK
    virtual bool RunConfig(ConfigModel& model, Lparam owner) = 0;
    virtual bool RunCompression(CompressionSettingsModel& model, Lparam owner) = 0;
    virtual bool RunAdobe(Lparam owner) = 0;
    // "In-app settings will be ignored" warning
    virtual void WarnIgnoredSettings(Lparam owner) = 0;
    // full path of the running program
    virtual std::string ProgramPath() = 0;
};

// Win32 dialogs on Windows; elsewhere a host that cancels every dialog.
DialogHost& Dialogs();
void UseDialogHost(DialogHost* host); // null: back to the default

std::vector<DialogVariant> ToDialogVariants(const std::vector<CodecVariant>& variants);
// the display text of the build: "(64 bit)" or "(32 bit)"
const char* BuildBitsText();
constexpr const char* kVersionNumber = "2.4.1";

// ICM_CONFIGURE (not the query form); owner: the application's window
Lresult ConfigureInstance(VfwCodecInstance& instance, Lparam owner);
// The Configure export: dialog 100 over the registry's settings, saved on OK.
void RunConfigure(Lparam owner);
// The ConfigureAdobe export: dialog 200.
void RunConfigureAdobe(Lparam owner);

} // namespace vfw
