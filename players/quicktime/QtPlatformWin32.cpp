// Windows part: the component's registry key and the Configure export.
#include <windows.h>

#include "QtCodecInstance.h"

// Creates or opens the component's key under HKEY_CURRENT_USER and closes it at once, storing no
// values; Configure only shows a message box.
void QtTouchRegistryKey() {
    HKEY key = nullptr;
    // The u literals hold 16-bit units, as Windows wide strings do, so the cast changes only the
    // pointer type.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(u"Software\\Zephlane\\ZephlaneQt"), 0, nullptr,
                        0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
}

extern "C" int WINAPI Configure(HWND, HINSTANCE, LPSTR, int) {
    return MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(u"There is no configuration available yet!"),
                       reinterpret_cast<LPCWSTR>(u"Zephlane QuickTime configuration"), MB_OK | MB_ICONINFORMATION);
}
