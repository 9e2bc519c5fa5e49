#pragma once
// The notification-area icon of a running session, on a thread of its own;
// the instance only posts to it.
#include <cstdint>
#include <string>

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
// hides the icon, ends the thread, returns once it has ended and drops the
// instance's pointer
void StopTrayNotifier(VfwCodecInstance& instance);

// Test seams. A shell call as the notifier makes it:
struct TrayShellCall {
    uint32_t message = 0;         // NIM_ADD, NIM_MODIFY, NIM_DELETE
    uint32_t flags = 0;           // NIF_ bits
    uint32_t id = 0;              // uID
    uint32_t callbackMessage = 0;
    int32_t icon = 0;             // icon resource shown, 0 for none
    uint32_t timeout = 0, infoFlags = 0;
    uintptr_t window = 0;
    std::string tip, title, text;
};
// when set, receives every shell call in place of the shell (on the notifier's thread)
using TrayShellHook = void (*)(const TrayShellCall&);
void SetTrayShellHook(TrayShellHook hook);
// makes the next starts fail at the creation event or at the thread
enum class TrayStartFault { None, Event, Thread };
void SetTrayStartFault(TrayStartFault fault);
// the notifier's message-only window, 0 when it has none
uintptr_t TrayWindowHandle(const TrayNotifier* n);
// notifiers started in this process so far, and their threads still running
uint32_t TrayNotifierCount();
uint32_t TrayThreadsRunning();

} // namespace vfw
