#pragma once
// The notification-area icon of a running session, on a thread of its own;
// the instance only posts to it.
#include <cstdint>

namespace vfw {

class VfwCodecInstance;

enum TrayState : int32_t { kTrayIdle = 0, kTrayCompressing = 1, kTrayDecompressing = 2 };

struct TrayStatus {
    int32_t state = kTrayIdle;
    bool bottomUp = false;
    int32_t width = 0;
    int32_t height = 0;
    char hostFormat[64] = {};
    char compressedFormat[64] = {};
};

struct TrayNotifier;

// starts the thread and returns once its window exists; null when it cannot start
TrayNotifier* StartTrayNotifier();
bool TrayHasWindow(const TrayNotifier* n);
void PostTrayStatus(TrayNotifier* n, const TrayStatus& status);
void PostTrayShowIcon(TrayNotifier* n);
void PostTrayHideIcon(TrayNotifier* n);
void PostTrayShowBalloon(TrayNotifier* n);
// hides the icon, ends the thread and drops the instance's pointer
void StopTrayNotifier(VfwCodecInstance& instance);

} // namespace vfw
