// The exports that rundll32 calls to show the settings dialogs.
#include <windows.h>

#include "ConfigureDialog.h"

extern "C" void CALLBACK Configure(HWND owner, HINSTANCE, LPSTR, int) {
    vfw::RunConfigure(reinterpret_cast<vfw::Lparam>(owner));
}

extern "C" void CALLBACK ConfigureAdobe(HWND owner, HINSTANCE, LPSTR, int) {
    vfw::RunConfigureAdobe(reinterpret_cast<vfw::Lparam>(owner));
}
