// The COM server: class factory, plug-in information object, the plug-in's
// string table and the first-call initialisation.
#pragma once

#include <cstdint>

#include "host/VegasHost.h"

namespace vegas {

// What DllGetClassObject does.
SfResult SF_CALL GetClassObject(const SfGuid& classId, const SfGuid& iid, void** out);
// 1 to 9, else null.
SfBstr GetPluginInfoString(int32_t key);
// A render-file class holding host (may be null), handed out as
// ISfRenderFileClass.
SfResult CreateRenderFileClass(SfUnknown* host, ISfRenderFileClass** out);

// How many times the first-call initialisation ran.
int InitCount();
// The module instance handle for the dialogs.
void SetModuleHandle(void* module);
void* ModuleHandle();

} // namespace vegas
