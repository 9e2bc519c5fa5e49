/*
 * Defines CreateRenderFileClass for a build without RenderFile.cpp: it hands out no class.
 */
#include "PluginServer.h"

namespace vegas {

SfResult CreateRenderFileClass(SfUnknown*, ISfRenderFileClass** out) {
    if (out)
        *out = nullptr;
    return SF_E_NOINTERFACE;
}

} // namespace vegas
