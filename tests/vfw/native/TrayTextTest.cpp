// What the notification-area icon says about a session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LogText.h"
#include "TrayNotifier.h"

namespace vfw {
namespace {

// The suffix follows the pointer size of the test's own build, so one set of expected strings
// serves both a 32-bit and a 64-bit run.
const std::string kBits = sizeof(void*) == 8 ? "(64 bit)" : "(32 bit)";

TrayStatus Status(int32_t state, bool bottomUp, const char* host, const char* compressed) {
    TrayStatus s;
    s.state = state;
    s.bottomUp = bottomUp;
    s.width = 640;
    s.height = 360;
    CopyText(s.hostFormat, sizeof s.hostFormat, host);
    CopyText(s.compressedFormat, sizeof s.compressedFormat, compressed);
    return s;
}

// The cases pin the line order: compression puts In before Comp, decompression puts Comp before
// Out, and idle drops the bits and formats. An unknown state such as 7 reads as idle, and a path
// ending in a backslash leaves the application name empty.
TEST(TrayTexts, TitleAndTextByState) {
    struct Case {
        TrayStatus status;
        const char* program;
        std::string title, text;
    } cases[] = {
        {Status(kTrayCompressing, true, "RGB24", "RGB 8-bit"), "C:\\Program Files\\host\\editor.exe",
         "Zephlane " + kBits + " compressing...",
         "App: editor.exe " + kBits + "\nIn: RGB24 (bottom-up)\nComp: RGB 8-bit\nRes: 640 x 360"},
        {Status(kTrayCompressing, false, "YUY2", "YUV 4:2:2"), "editor.exe", "Zephlane " + kBits + " compressing...",
         "App: editor.exe " + kBits + "\nIn: YUY2\nComp: YUV 4:2:2\nRes: 640 x 360"},
        {Status(kTrayDecompressing, true, "RGBA", "RGBA 8-bit"), "C:\\player.exe",
         "Zephlane " + kBits + " decompressing...",
         "App: player.exe " + kBits + "\nComp: RGBA 8-bit\nOut: RGBA (bottom-up)\nRes: 640 x 360"},
        {Status(kTrayIdle, false, "RGB24", "RGB"), "C:\\a\\b\\", "Zephlane " + kBits + " idle...", "App: \nIdle..."},
        {Status(7, false, "", ""), "C:\\x.exe", "Zephlane " + kBits + " idle...", "App: x.exe\nIdle..."},
        // 30 characters: the first 20 name the application
        {Status(kTrayIdle, false, "", ""), "C:\\abcdefghijklmnopqrstuvwxyz.exe", "Zephlane " + kBits + " idle...",
         "App: abcdefghijklmnopqrst\nIdle..."},
    };
    for (const Case& c : cases) {
        const TrayTexts t = ComposeTrayTexts(c.status, c.program);
        EXPECT_EQ(t.title, c.title) << c.program;
        EXPECT_EQ(t.text, c.text) << c.program;
        // These texts stay below the tip's limit of 127 characters, so tip and text are equal
        // here.
        EXPECT_EQ(t.tip, c.text) << c.program;
    }
}

TEST(TrayTexts, TipIsTheFirst127Characters) {
    const std::string host(63, 'h'), compressed(63, 'c');
    TrayStatus s = Status(kTrayCompressing, true, host.c_str(), compressed.c_str());
    s.width = -2147483647 - 1; // shown as it comes
    const TrayTexts t = ComposeTrayTexts(s, "C:\\host.exe");
    ASSERT_GT(t.text.size(), 127u);
    EXPECT_EQ(t.tip, t.text.substr(0, 127));
    EXPECT_NE(t.text.find("\nRes: -2147483648 x 360"), std::string::npos);
}

TEST(TrayTexts, UnterminatedFieldsStopAtTheirSize) {
    TrayStatus s = Status(kTrayDecompressing, false, "", "");
    // Filling the whole array leaves no terminating zero, so the composer must stop at the array's
    // size, 64 characters, instead of reading on into the next field.
    std::memset(s.hostFormat, 'h', sizeof s.hostFormat);
    std::memset(s.compressedFormat, 'c', sizeof s.compressedFormat);
    const TrayTexts t = ComposeTrayTexts(s, "p.exe");
    EXPECT_NE(t.text.find("\nComp: " + std::string(64, 'c') + "\nOut: " + std::string(64, 'h') + "\nRes"),
              std::string::npos);
}

} // namespace
} // namespace vfw
