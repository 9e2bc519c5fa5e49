// Builds without Windows keep no registry key.
#include "QtCodecInstance.h"

void QtTouchRegistryKey() {}
