#pragma once
// The threads of this process, counted through a system snapshot.
#include <windows.h>
#include <tlhelp32.h>

namespace zltest {

// threads of this process now (0 when the system cannot tell)
inline DWORD ThreadCount() {
    DWORD n = 0;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return 0;
    THREADENTRY32 t;
    t.dwSize = sizeof t;
    for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t))
        n += t.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snap);
    return n;
}

} // namespace zltest
