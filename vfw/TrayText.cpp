/*
 * Turns a TrayStatus snapshot into the title, body and tip of the tray icon, and builds the name
 * of its window class. ComposeTrayTexts reads the two fixed format arrays through Field, shortens
 * the program path with TrayAppName, and picks the layout by state. The functions keep no state of
 * their own, so the result depends on the arguments alone.
 */
#include "TrayText.h"

#include <cstring>

namespace vfw {

namespace {

std::string Field(const char* text, size_t capacity) {
    // strnlen stops at capacity, so an array filled to its last byte without a terminator is still
    // read within bounds.
    return std::string(text, strnlen(text, capacity));
}

} // namespace

std::string TrayAppName(std::string_view programPath) {
    const size_t slash = programPath.find_last_of('\\');
    // Without a backslash the whole path is the name; "C:\apps\edit.exe" gives "edit.exe", and a
    // path ending in a backslash gives an empty name.
    std::string_view name = slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    return std::string(name.substr(0, 20));
}

TrayTexts ComposeTrayTexts(const TrayStatus& s, std::string_view programPath, std::string_view bits) {
    const std::string app = TrayAppName(programPath);
    const std::string host = Field(s.hostFormat, sizeof s.hostFormat);
    const std::string comp = Field(s.compressedFormat, sizeof s.compressedFormat);
    const std::string bottomUp = s.bottomUp ? " (bottom-up)" : "";
    const std::string res = std::to_string(s.width) + " x " + std::to_string(s.height);
    const std::string b(bits);
    TrayTexts t;
    switch (s.state) {
    case kTrayCompressing:
        t.title = "Zephlane " + b + " compressing...";
        t.text = "App: " + app + " " + b + "\nIn: " + host + bottomUp + "\nComp: " + comp + "\nRes: " + res;
        break;
    case kTrayDecompressing:
        t.title = "Zephlane " + b + " decompressing...";
        t.text = "App: " + app + " " + b + "\nComp: " + comp + "\nOut: " + host + bottomUp + "\nRes: " + res;
        break;
    default:
        t.title = "Zephlane " + b + " idle...";
        t.text = "App: " + app + "\nIdle...";
        break;
    }
    // 127 characters leave room for the terminator in the shell's 128-character tip field.
    t.tip = t.text.substr(0, 127);
    return t;
}

std::string TrayWindowClassName(uint32_t id, uint32_t tick) {
    return "ZEPHLANE_TRAY_WINDOW_CLASS_" + std::to_string(id) + "_" + std::to_string(tick);
}

} // namespace vfw
