#include "ConfigureDialog.h"

#include "VfwCodecInstance.h"

namespace vfw {

// The dialog is not built yet: nothing is shown and nothing changes.
Lresult ConfigureInstance(VfwCodecInstance&, Lparam) { return kIcerrOk; }

} // namespace vfw
