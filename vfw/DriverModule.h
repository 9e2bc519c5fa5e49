#pragma once
// The driver's own module handle (dialogs, icons, the tray window class).
#include <windows.h>

namespace vfw {

HMODULE DriverModule();

} // namespace vfw
