#include "RenderFile.h"

namespace vegas {

// The pages are windows: none outside Windows.
SfResult CreatePageObject(int32_t, SfUnknown** out) {
    if (out)
        *out = nullptr;
    return SF_E_NOTIMPL;
}

} // namespace vegas
