#include "TrayNotifier.h"

#include "VfwCodecInstance.h"

namespace vfw {

// The notifier is not built yet: it never starts and posts go nowhere.
TrayNotifier* StartTrayNotifier() { return nullptr; }
bool TrayHasWindow(const TrayNotifier*) { return false; }
void PostTrayStatus(TrayNotifier*, const TrayStatus&) {}
void PostTrayShowIcon(TrayNotifier*) {}
void PostTrayHideIcon(TrayNotifier*) {}
void PostTrayShowBalloon(TrayNotifier*) {}
void StopTrayNotifier(VfwCodecInstance& instance) { instance.tray = nullptr; }

} // namespace vfw
