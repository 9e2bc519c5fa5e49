#pragma once
// The notification-area icon of a running session, on a thread of its own;
// the instance only posts to it.
#include <cstdint>
#include <string>
#include <string_view>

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

// The icon's messages, all posted.
constexpr uint32_t kTrayCallback = 0x400 + 10; // mouse activity on the icon, lParam the mouse message
constexpr uint32_t kTrayQuit = 0x400 + 11;     // thread message: destroy the window, end the thread
constexpr uint32_t kTraySetStatus = 0x400 + 12; // lParam a TrayStatus the window takes over
constexpr uint32_t kTrayShow = 0x400 + 13;
constexpr uint32_t kTrayHide = 0x400 + 14;
constexpr uint32_t kTrayBalloon = 0x400 + 15;
constexpr uint32_t kTrayIconId = 100;
constexpr uint32_t kTrayBalloonMillis = 15000;
constexpr uint32_t kTrayIconCompressing = 10, kTrayIconOther = 11;

// What the icon says about a status: the balloon's title and text and the tip.
struct TrayTexts {
    std::string title;
    std::string text;
    std::string tip; // the text's first 127 characters
};
// programPath is the running program's file; it is named by its first 20
// characters after the last backslash
TrayTexts ComposeTrayTexts(const TrayStatus& status, std::string_view programPath);

struct TrayNotifier;

// starts the thread and returns once its window exists (or could not be
// made); null when the thread cannot start
TrayNotifier* StartTrayNotifier();
bool TrayHasWindow(const TrayNotifier* n);
void PostTrayStatus(TrayNotifier* n, const TrayStatus& status);
void PostTrayShowIcon(TrayNotifier* n);
void PostTrayHideIcon(TrayNotifier* n);
void PostTrayShowBalloon(TrayNotifier* n);
// hides the icon, ends the thread and drops the instance's pointer; the
// thread frees the notifier itself
void StopTrayNotifier(VfwCodecInstance& instance);

} // namespace vfw
