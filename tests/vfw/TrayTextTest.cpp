// Texts of the notification-area icon.
#include <gtest/gtest.h>

#include <cstring>

#include "TrayText.h"

using namespace vfw;

namespace {

// Checks the title, text and tip composed from a status record, the program's path and a bitness
// label. The helper builds a status with a fixed size of 1920 x 1080; its bounded copies do not
// write the last byte of either format field. One test compares exact strings for each state, one
// covers the tip's length and fields without a terminator, and one the window class names.
TrayStatus Status(int32_t state, bool bottomUp, const char* host, const char* comp) {
    TrayStatus s;
    s.state = state;
    s.bottomUp = bottomUp;
    s.width = 1920;
    s.height = 1080;
    std::strncpy(s.hostFormat, host, sizeof s.hostFormat - 1);
    std::strncpy(s.compressedFormat, comp, sizeof s.compressedFormat - 1);
    return s;
}

// States other than 1 and 2, here 0 and 7, read as idle and drop the bitness, formats and size
// from the text. A path ending in a backslash gives an empty program name. The "%s%n" case shows
// that format names are inserted as plain data and not interpreted as a format string.
TEST(VfwTrayText, TitlesAndTexts) {
    struct Case {
        TrayStatus status;
        const char* path;
        const char* bits;
        const char* title;
        const char* text;
    } const cases[] = {
        {Status(1, true, "RGB24", "RGB"), "C:\\apps\\vdub.exe", "(64 bit)", "Zephlane (64 bit) compressing...",
         "App: vdub.exe (64 bit)\nIn: RGB24 (bottom-up)\nComp: RGB\nRes: 1920 x 1080"},
        {Status(2, false, "YUY2", "YUV 4:2:2 (Rec.709) (limited)"), "host.exe", "(32 bit)",
         "Zephlane (32 bit) decompressing...",
         "App: host.exe (32 bit)\nComp: YUV 4:2:2 (Rec.709) (limited)\nOut: YUY2\nRes: 1920 x 1080"},
        {Status(0, true, "x", "y"), "C:\\a\\b\\", "(64 bit)", "Zephlane (64 bit) idle...", "App: \nIdle..."},
        {Status(7, false, "x", "y"), "C:\\app.exe", "(32 bit)", "Zephlane (32 bit) idle...", "App: app.exe\nIdle..."},
        // a name of 30 characters is cut to its first 20
        {Status(1, false, "%s%n", "%d"), "D:\\abcdefghijklmnopqrstuvwxyz1234.exe", "(64 bit)",
         "Zephlane (64 bit) compressing...",
         "App: abcdefghijklmnopqrst (64 bit)\nIn: %s%n\nComp: %d\nRes: 1920 x 1080"},
    };
    for (const Case& c : cases) {
        const TrayTexts t = ComposeTrayTexts(c.status, c.path, c.bits);
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.tip, t.text);
    }
}

TEST(VfwTrayText, TipIsTheFirst127Characters) {
    // The first two lines take 100 characters and the "Comp: " label 6 more, so the tip ends after
    // 21 of the 63 c's.
    std::string longHost(63, 'h'), longComp(63, 'c');
    const TrayStatus s = Status(1, true, longHost.c_str(), longComp.c_str());
    const TrayTexts t = ComposeTrayTexts(s, "C:\\x.exe", "(64 bit)");
    ASSERT_GT(t.text.size(), 127u);
    EXPECT_EQ(t.tip, t.text.substr(0, 127));
    // fields without their terminator are read to their end only
    TrayStatus full;
    full.state = 2;
    std::memset(full.hostFormat, 'a', sizeof full.hostFormat);
    std::memset(full.compressedFormat, 'b', sizeof full.compressedFormat);
    const TrayTexts f = ComposeTrayTexts(full, "x", "(64 bit)");
    EXPECT_NE(f.text.find("Out: " + std::string(64, 'a') + "\n"), std::string::npos);
    EXPECT_NE(f.text.find("Comp: " + std::string(64, 'b') + "\n"), std::string::npos);
}

TEST(VfwTrayText, ClassNames) {
    // 4000000000 is above the signed 32-bit limit; printed as signed it would read -294967296.
    EXPECT_EQ(TrayWindowClassName(1, 4000000000u), "ZEPHLANE_TRAY_WINDOW_CLASS_1_4000000000");
    EXPECT_NE(TrayWindowClassName(1, 7), TrayWindowClassName(2, 7));
}

} // namespace
