#include "CoreLibrary.h"

#if defined(_WIN32)
#include <windows.h>

#include <delayimp.h>

#include <atomic>
#include <string>

namespace {

constexpr char kCoreName[] = "zephlane_common64.dll";
std::atomic<HMODULE> g_core{nullptr};

HMODULE LoadBesideThisModule()
{
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&LoadBesideThisModule), &self))
        return nullptr;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(self, path.data(), DWORD(path.size()));
        if (n == 0)
            return nullptr;
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return nullptr;
    path.resize(slash + 1);
    for (const char* c = kCoreName; *c; ++c)
        path += wchar_t(*c);
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE Core()
{
    if (HMODULE m = g_core.load())
        return m;
    HMODULE m = LoadBesideThisModule();
    if (!m)
        m = LoadLibraryA(kCoreName);
    if (!m)
        return nullptr;
    HMODULE expected = nullptr;
    if (!g_core.compare_exchange_strong(expected, m)) {
        FreeLibrary(m); // another thread was first
        return expected;
    }
    return m;
}

// The plug-in's hold on the core ends with the plug-in, so that a host that
// frees the plug-in frees the core too; at process exit the system unloads.
struct CoreRelease {
    ~CoreRelease()
    {
        using ShutdownInProgress = BOOLEAN(WINAPI*)();
        auto shutdown = reinterpret_cast<ShutdownInProgress>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlDllShutdownInProgress")));
        if (shutdown && shutdown())
            return;
        if (HMODULE m = g_core.exchange(nullptr))
            FreeLibrary(m);
    }
} g_coreRelease;

// The delay-load helper asks before it loads the library itself.
FARPROC WINAPI Notify(unsigned reason, PDelayLoadInfo info)
{
    if (reason == dliNotePreLoadLibrary && info && info->szDll && lstrcmpiA(info->szDll, kCoreName) == 0)
        return reinterpret_cast<FARPROC>(Core());
    return nullptr;
}

} // namespace

extern "C" {
PfnDliHook __pfnDliNotifyHook2 = Notify;
}

bool LoadCoreLibrary() { return Core() != nullptr; }
const char* CoreLibraryName() { return kCoreName; }

#else

bool LoadCoreLibrary() { return true; }
const char* CoreLibraryName() { return "libzephlane_common64.so"; }

#endif
