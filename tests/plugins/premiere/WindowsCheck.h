#pragma once
// What the fake hosts built for Windows share: checks printed one a line, and
// the plug-in loaded from the program's own folder as Premiere loads it.
#include <windows.h>

#include <cstdio>
#include <string>

namespace wincheck {

inline int failures = 0;

inline void Expect(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

// the plug-in file of that name beside the program; null when it does not load
inline HMODULE LoadBesideProgram(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring dir(self);
    dir.resize(dir.find_last_of(L"\\/") + 1);
    return LoadLibraryW((dir + name).c_str());
}

} // namespace wincheck
