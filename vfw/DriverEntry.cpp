// The installable driver's entry points: DllMain and DriverProc.
#include <windows.h>
#include <vfw.h>

#include <cstddef>

#include "DriverModule.h"
#include "VfwCodecInstance.h"

namespace vfw {

// our records are the system's
#define ZL_SAME_FIELD(ours, theirs, field) static_assert(offsetof(ours, field) == offsetof(theirs, field))
// DriverProc reinterprets the system's ICOPEN as IcOpen, so sizes and field offsets must agree; a
// difference stops the build instead of misreading fields.
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
ZL_SAME_FIELD(BitmapInfoHeader, BITMAPINFOHEADER, biCompression);
ZL_SAME_FIELD(BitmapInfoHeader, BITMAPINFOHEADER, biClrImportant);
static_assert(sizeof(IcOpen) == sizeof(ICOPEN));
ZL_SAME_FIELD(IcOpen, ICOPEN, dwError);
ZL_SAME_FIELD(IcOpen, ICOPEN, dnDevNode);
static_assert(sizeof(IcInfo) == sizeof(ICINFO));
ZL_SAME_FIELD(IcInfo, ICINFO, szDescription);
ZL_SAME_FIELD(IcInfo, ICINFO, szDriver);
static_assert(sizeof(IcCompress) == sizeof(ICCOMPRESS));
ZL_SAME_FIELD(IcCompress, ICCOMPRESS, lpbiInput);
ZL_SAME_FIELD(IcCompress, ICCOMPRESS, lpdwFlags);
ZL_SAME_FIELD(IcCompress, ICCOMPRESS, lpPrev);
static_assert(sizeof(IcDecompress) == sizeof(ICDECOMPRESS));
ZL_SAME_FIELD(IcDecompress, ICDECOMPRESS, lpbiOutput);
ZL_SAME_FIELD(IcDecompress, ICDECOMPRESS, ckid);
#undef ZL_SAME_FIELD
// DriverProc hands p1, p2 and the result across without casts, so both sides need the same width
// to carry a pointer whole.
static_assert(sizeof(Lparam) == sizeof(LPARAM) && sizeof(Lresult) == sizeof(LRESULT));

namespace {
HMODULE g_module = nullptr;
} // namespace

HMODULE DriverModule() { return g_module; }

} // namespace vfw

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    // Thread attach and detach arrive here too and must leave the handle alone; it is null before
    // process attach and after process detach.
    if (reason == DLL_PROCESS_ATTACH)
        vfw::g_module = module;
    else if (reason == DLL_PROCESS_DETACH)
        vfw::g_module = nullptr;
    return TRUE;
}

extern "C" LRESULT WINAPI DriverProc(DWORD_PTR driverId, HDRVR driver, UINT message, LPARAM p1, LPARAM p2) {
    // The system passes back the value that DRV_OPEN returned, so the id is the instance pointer
    // itself.
    auto* instance = reinterpret_cast<vfw::VfwCodecInstance*>(driverId);
    // Opening comes before Dispatch because no instance exists yet. The returned pointer becomes
    // the driver id of later messages, and a null one tells the system that the open failed.
    if (message == DRV_OPEN)
        return reinterpret_cast<LRESULT>(vfw::OpenInstance(reinterpret_cast<vfw::IcOpen*>(p2)));
    const vfw::DriverAnswer a = vfw::Dispatch(instance, message, p1, p2);
    switch (a.action) {
    case vfw::DriverAction::DefaultProc:
        return DefDriverProc(driverId, driver, message, p1, p2);
    case vfw::DriverAction::About:
        MessageBoxA(reinterpret_cast<HWND>(p1), vfw::VersionText(), "About Zephlane", MB_OK);
        return 0;
    default:
        return a.result;
    }
}
