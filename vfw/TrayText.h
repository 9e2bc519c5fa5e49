#pragma once
// The texts the notification-area icon shows, and its window-class name.
#include <cstdint>
#include <string>
#include <string_view>

#include "TrayNotifier.h"

namespace vfw {

struct TrayTexts {
    std::string title; // balloon title
    std::string text;  // balloon text
    std::string tip;   // the first 127 characters of the text
};

// the program's file name after its last backslash, cut to 20 characters
std::string TrayAppName(std::string_view programPath);
// bits: "(64 bit)" or "(32 bit)"
TrayTexts ComposeTrayTexts(const TrayStatus& status, std::string_view programPath, std::string_view bits);
// "ZEPHLANE_TRAY_WINDOW_CLASS_<id>_<tick>"
std::string TrayWindowClassName(uint32_t id, uint32_t tick);

} // namespace vfw
