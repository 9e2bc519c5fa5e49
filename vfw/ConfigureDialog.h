#pragma once
// The compression settings dialog of an instance (ICM_CONFIGURE).
#include "VfwAbi.h"

namespace vfw {

class VfwCodecInstance;

// owner: the window handle the application passed; the ICM result
Lresult ConfigureInstance(VfwCodecInstance& instance, Lparam owner);

} // namespace vfw
