// The module's exports.
#include <windows.h>

#include "PluginServer.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        vegas::SetModuleHandle(module);
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, LPVOID* out) {
    // The references are reinterpreted in place, so SfGuid must keep the binary layout of the
    // Windows GUID.
    return vegas::GetClassObject(*reinterpret_cast<const SfGuid*>(&classId), *reinterpret_cast<const SfGuid*>(&iid),
                                 out);
}

// S_FALSE tells COM the module is still in use, so freeing idle libraries does not unload it,
// whatever the lock count.
extern "C" __declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer() { return E_NOTIMPL; }
extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer() { return E_NOTIMPL; }
extern "C" __declspec(dllexport) void WINAPI DllInitClasses() {}
