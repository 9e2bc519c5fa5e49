// The driver's settings dialogs under a display: run through the exports and
// ICM_CONFIGURE, driven and read back from a second thread.
#include <windows.h>
#include <vfw.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "DisplayRobot.h"

namespace {

using namespace zltest;

using ConfigureFn = void(CALLBACK*)(HWND, HINSTANCE, LPSTR, int);
using DriverProcFn = LRESULT(WINAPI*)(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM);

// Loads the driver DLL, fetches three exports into these globals and runs its modal dialogs while
// a robot presses the controls. Each test passes WithRobot one function that opens a dialog and
// blocks until it closes, and one that finds the dialog by title, checks it and ends it. Results
// are then read from the registry or from an open driver instance. main must fill the globals
// before the tests run, since the tests call them without a check.
HMODULE g_driver = nullptr;
ConfigureFn g_configure = nullptr, g_configureAdobe = nullptr;
DriverProcFn g_driverProc = nullptr;

// The order matches the variant list of the compression dialog, whose index 5 is YUV 4:2:0 (Z8Y0)
// and index 10 is Z0Y2. The tests pick list entries by such numbers.
const char* const kVariantFourCCs[] = {"Z8RG", "Z8RA", "Z8YA", "Z8Y4", "Z8Y2", "Z8Y0", "Z8G0", "Z0RG", "Z0RA",
                                       "Z0Y4", "Z0Y2", "Z0Y0", "Z0G0", "Z2RG", "Z2RA", "Z4RG", "Z4RA"};

// A missing key and a key without values both give an empty list, so "nothing written" here means
// no values, even if a key was created.
std::vector<std::string> ValueNames(const std::string& path) {
    std::vector<std::string> names;
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD n = sizeof name;
        if (RegEnumValueA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(k);
    return names;
}

// Accepts only a REG_DWORD; a value of another type counts as a failure, just as a missing one
// does.
bool ReadDword(const std::string& path, const char* name, DWORD& v) {
    DWORD size = 4;
    return RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &v, &size) ==
           ERROR_SUCCESS;
}

void SetDword(const char* path, const char* name, DWORD v) {
    HKEY k;
    RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
    RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    RegCloseKey(k);
}

// Clears the tree before each test but not afterwards, so what the last test saves stays in the
// registry.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zephlane"); }
};

// Confirming a sub-dialog only hands its changes to the main dialog. They reach the registry with
// the main dialog's OK, so its Cancel must drop edits from both sub-dialogs. Control numbers are
// reused between dialogs: 40000 is a check box here and the thread count edit in the sub-dialogs.
TEST_F(Dialogs, ConfigureCancelWritesNothing) {
    WithRobot([] { g_configure(nullptr, nullptr, nullptr, SW_SHOW); },
              [] {
                  HWND d = WaitDialog("Zephlane settings");
                  ASSERT_TRUE(d);
                  EXPECT_EQ(Text(d, 40005), "Version: 2.4.1");
                  // default notifications: both tray icons, no balloon
                  EXPECT_TRUE(Checked(d, 40014));
                  EXPECT_FALSE(Checked(d, 40015));
                  EXPECT_TRUE(Enabled(d, 40015));
                  EXPECT_TRUE(Checked(d, 40016));
                  EXPECT_FALSE(Checked(d, 40003));
                  EXPECT_FALSE(Checked(d, 40000));
                  Shot(d, "dialog100");

                  // changes in both sub-dialogs, confirmed there, then cancelled here
                  Press(d, 40012);
                  HWND dec = WaitDialog("Decompression settings");
                  ASSERT_TRUE(dec);
                  EXPECT_TRUE(Checked(dec, 40001));
                  EXPECT_FALSE(Enabled(dec, 40000));
                  // The defaults 25, 9, 1 and 1 of the four DecompSettings values have 3 + 2 + 1 +
                  // 1 = 7 bits set, and seven boxes are checked here.
                  for (int id : {40100, 40101, 40103, 40104, 40108, 40106, 40109})
                      EXPECT_TRUE(Checked(dec, id)) << id;
                  for (int id : {40102, 40107, 40105, 40111})
                      EXPECT_FALSE(Checked(dec, id)) << id;
                  Shot(dec, "dialog103");
                  Click(dec, 40102);
                  Click(dec, 40111);
                  Press(dec, IDOK);
                  EXPECT_TRUE(WaitClosed(dec));

                  Press(d, 40013);
                  HWND comp = WaitDialog("Compression settings");
                  ASSERT_TRUE(comp);
                  EXPECT_TRUE(Enabled(comp, 40007));
                  EXPECT_EQ(ComboCount(comp, 40007), 17); // no generic decoder
                  EXPECT_EQ(ComboText(comp, 40007, 0), "Zephlane - RGB");
                  EXPECT_FALSE(Visible(comp, 40011));
                  EXPECT_EQ(Text(comp, 40005), "Version: 2.4.1");
                  // the RGB variant: one category, no colour options
                  EXPECT_EQ(ComboCount(comp, 40006), 2);
                  EXPECT_EQ(ComboText(comp, 40006, 1), "RGB - (RGB32,RGB24)");
                  EXPECT_FALSE(Enabled(comp, 40008));
                  EXPECT_EQ(ComboCount(comp, 40008), 0);
                  EXPECT_FALSE(Enabled(comp, 40010));
                  EXPECT_FALSE(Enabled(comp, 40019));
                  // The method list starts at method 2, so the default CompMethod of 4 is index 2.
                  // Index 0 stands for method 2 and index 1 for method 3.
                  EXPECT_EQ(ComboSelection(comp, 40002), 2);
                  ComboSelect(comp, 40007, 5); // YUV 4:2:0
                  EXPECT_EQ(ComboCount(comp, 40006), 5);
                  EXPECT_TRUE(Enabled(comp, 40008));
                  EXPECT_TRUE(Enabled(comp, 40019));
                  EXPECT_TRUE(Checked(comp, 40019));
                  EXPECT_EQ(ComboSelection(comp, 40008), 1);
                  Shot(comp, "dialog104");
                  ComboSelect(comp, 40002, 0);
                  Press(comp, IDOK);
                  EXPECT_TRUE(WaitClosed(comp));
                  Press(d, IDCANCEL);
              });
    EXPECT_TRUE(ValueNames("Software\\Zephlane").empty());
    for (const char* f : kVariantFourCCs)
        EXPECT_TRUE(ValueNames(std::string("Software\\Zephlane\\") + f).empty()) << f;
}

// Three runs in a row, each building on the registry left by the one before. OK without a change
// must still write an explicit 0, which the starting value of 9 for v makes visible. The second
// run stores 1, and the third loads it, unchecks the box and cancels, so 1 must remain.
TEST_F(Dialogs, AdobeSettings) {
    WithRobot([] { g_configureAdobe(nullptr, nullptr, nullptr, SW_SHOW); },
              [] {
                  HWND d = WaitDialog("Zephlane Adobe plugin settings");
                  ASSERT_TRUE(d);
                  EXPECT_FALSE(Checked(d, 40003));
                  Shot(d, "dialog200");
                  Press(d, IDOK);
              });
    DWORD v = 9;
    ASSERT_TRUE(ReadDword("Software\\Zephlane", "EnableAdobeLog", v));
    EXPECT_EQ(v, 0u);
    WithRobot([] { g_configureAdobe(nullptr, nullptr, nullptr, SW_SHOW); },
              [] {
                  HWND d = WaitDialog("Zephlane Adobe plugin settings");
                  ASSERT_TRUE(d);
                  Click(d, 40003);
                  Press(d, IDOK);
              });
    ASSERT_TRUE(ReadDword("Software\\Zephlane", "EnableAdobeLog", v));
    EXPECT_EQ(v, 1u);
    WithRobot([] { g_configureAdobe(nullptr, nullptr, nullptr, SW_SHOW); },
              [] {
                  HWND d = WaitDialog("Zephlane Adobe plugin settings");
                  ASSERT_TRUE(d);
                  EXPECT_TRUE(Checked(d, 40003));
                  Click(d, 40003);
                  Press(d, IDCANCEL);
              });
    ASSERT_TRUE(ReadDword("Software\\Zephlane", "EnableAdobeLog", v));
    EXPECT_EQ(v, 1u);
}

// One open driver instance of the variant named by the FourCC. DRV_OPEN returns its id, and 0
// means that the open was refused, so tests assert the id before sending messages. The destructor
// closes only an instance that was opened.
struct Instance {
    DWORD_PTR id = 0;
    explicit Instance(const char* fourcc) {
        ICOPEN open{};
        open.dwSize = sizeof open;
        open.fccType = ICTYPE_VIDEO;
        open.fccHandler = mmioFOURCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3]);
        open.dwFlags = ICMODE_COMPRESS;
        id = DWORD_PTR(g_driverProc(0, nullptr, DRV_OPEN, 0, reinterpret_cast<LPARAM>(&open)));
    }
    ~Instance() {
        if (id)
            g_driverProc(id, nullptr, DRV_CLOSE, 0, 0);
    }
    LRESULT Send(UINT msg, LPARAM a, LPARAM b) { return g_driverProc(id, nullptr, msg, a, b); }
    // Asks the driver for its 44-byte state as eleven integers in the field order of EncodeState.
    // Index 3 is therefore the compression method.
    std::vector<int32_t> State() {
        std::vector<int32_t> s(11);
        Send(ICM_GETSTATE, reinterpret_cast<LPARAM>(s.data()), 44);
        return s;
    }
};

// EnumWindows passes top-level windows of all processes, so the process id is compared before the
// class name. The last parameter carries the address of the running total. Returning TRUE keeps
// the enumeration going after a match, since the tools may be spread over several tooltip windows.
BOOL CALLBACK CountTools(HWND w, LPARAM l) {
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && std::string(cls) == "tooltips_class32")
        *reinterpret_cast<int*>(l) += int(SendMessageA(w, TTM_GETTOOLCOUNT, 0, 0));
    return TRUE;
}

// tools of every tooltip window of the process
int ToolCount() {
    int n = 0;
    EnumWindows(CountTools, reinterpret_cast<LPARAM>(&n));
    return n;
}

const std::string kInstanceTitle =
    std::string("Zephlane - YUV 4:2:2 ") + (sizeof(void*) == 8 ? "(64 bit)" : "(32 bit)") + " compression settings";

TEST_F(Dialogs, InstanceDialogChangesTheInstance) {
    Instance in("Z8Y2");
    ASSERT_TRUE(in.id);
    // With -1 ICM_CONFIGURE only asks whether a dialog is supported. No window opens, so no robot
    // is needed.
    EXPECT_EQ(in.Send(ICM_CONFIGURE, -1, 0), ICERR_OK);
    // Any value other than ICERR_OK works here; it shows that the message really returned a
    // result.
    LRESULT result = -5;
    WithRobot([&] { result = in.Send(ICM_CONFIGURE, 0, 0); },
              [] {
                  HWND d = WaitDialog(kInstanceTitle.c_str());
                  ASSERT_TRUE(d);
                  // The variant list is locked because an instance keeps the variant it was opened
                  // with.
                  EXPECT_FALSE(Enabled(d, 40007));
                  EXPECT_TRUE(Visible(d, 40011));
                  EXPECT_EQ(ComboCount(d, 40006), 4);
                  EXPECT_EQ(ComboText(d, 40006, 3), "YUV 4:2:2 - (YUY2,YUYV,UYVY,2vuy,HDYC)");
                  Shot(d, "dialog104-instance");
                  // eight tips, the thread edit's second one and "Save as default"
                  EXPECT_EQ(ToolCount(), 10);
                  SendMessageA(d, WM_HELP, 0, 0); // pops the tip up at once
                  ComboSelect(d, 40002, 1); // Median
                  ComboSelect(d, 40006, 3);
                  Click(d, 40009);
                  Click(d, 40001); // auto-detect off: the edit opens
                  EXPECT_TRUE(Enabled(d, 40000));
                  SetEditInt(d, 40000, 3);
                  Press(d, IDOK);
              });
    EXPECT_EQ(result, ICERR_OK);
    // Traced from the dialog: 3 threads with auto-detect 0, method index 1 stored as 3, input
    // index 3 stored as 8, and interlaced set to 1 by box 40009. The other fields keep their
    // defaults.
    EXPECT_EQ(in.State(), (std::vector<int32_t>{202, 3, 0, 3, 2, 8, 1, 2, 0, 1, 0}));
    EXPECT_TRUE(ValueNames("Software\\Zephlane\\Z8Y2").empty()); // the application keeps it

    // Cancel keeps the state
    WithRobot([&] { in.Send(ICM_CONFIGURE, 0, 0); },
              [] {
                  HWND d = WaitDialog(kInstanceTitle.c_str());
                  ASSERT_TRUE(d);
                  ComboSelect(d, 40002, 0);
                  Press(d, IDCANCEL);
              });
    EXPECT_EQ(in.State()[3], 3);
}

// With client settings ignored, a warning comes first and has to be closed before the settings
// dialog appears. OK then leaves the instance's state as it was, and the chosen method 2 is found
// only under the variant's registry key.
TEST_F(Dialogs, IgnoredClientConfigWarnsAndSavesOnlyAsDefault) {
    SetDword("Software\\Zephlane", "IgnoreClientConfig", 1);
    Instance in("Z8Y2");
    ASSERT_TRUE(in.id);
    const std::vector<int32_t> before = in.State();
    WithRobot([&] { in.Send(ICM_CONFIGURE, 0, 0); },
              [] {
                  HWND warning = WaitDialog("Zephlane app settings ignored");
                  ASSERT_TRUE(warning);
                  Shot(warning, "warning");
                  Press(warning, IDOK);
                  HWND d = WaitDialog(kInstanceTitle.c_str());
                  ASSERT_TRUE(d);
                  ComboSelect(d, 40002, 0); // Gradient
                  Click(d, 40011);          // Save as default
                  Press(d, IDOK);
              });
    EXPECT_EQ(in.State(), before);
    DWORD method = 0;
    ASSERT_TRUE(ReadDword("Software\\Zephlane\\Z8Y2", "CompMethod", method));
    EXPECT_EQ(method, 2u);
    EXPECT_EQ(ValueNames("Software\\Zephlane\\Z8Y2").size(), 9u);
}

// Looks for both words anywhere in the lower-cased full path of the running executable, so a
// folder name can match as well. The cast to uint8_t matters because tolower is undefined for
// negative char values.
bool RunAsAfterburner() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    for (char& c : p)
        c = char(std::tolower(uint8_t(c)));
    return p.find("msi") != std::string::npos && p.find("afterburner") != std::string::npos;
}

// A program that keeps no codec settings: OK saves the variant's defaults.
TEST_F(Dialogs, SaveOnOkForProgramsThatKeepNoSettings) {
    if (!RunAsAfterburner())
        GTEST_SKIP() << "runs under a program name with msi and afterburner in it";
    Instance in("Z8Y2");
    ASSERT_TRUE(in.id);
    WithRobot([&] { in.Send(ICM_CONFIGURE, 0, 0); },
              [] {
                  HWND d = WaitDialog(kInstanceTitle.c_str());
                  ASSERT_TRUE(d);
                  // The separate "Save as default" button is hidden here because OK does its work,
                  // as the new caption says.
                  EXPECT_FALSE(Visible(d, 40011));
                  EXPECT_EQ(Text(d, IDOK), "Save as default and Close");
                  RECT ok, cancel;
                  GetWindowRect(GetDlgItem(d, IDOK), &ok);
                  GetWindowRect(GetDlgItem(d, IDCANCEL), &cancel);
                  EXPECT_EQ(ok.right - ok.left, 2 * (cancel.right - cancel.left)); // twice as wide
                  Shot(d, "dialog104-save-on-ok");
                  ComboSelect(d, 40002, 0);
                  Press(d, IDOK);
              });
    // OK reaches both places in this mode: the instance now has method 2, and the same value is
    // stored as the variant's default.
    EXPECT_EQ(in.State()[3], 2);
    DWORD method = 0;
    ASSERT_TRUE(ReadDword("Software\\Zephlane\\Z8Y2", "CompMethod", method));
    EXPECT_EQ(method, 2u);
}

// Last: leaves the saved settings for the script's registry query.
TEST_F(Dialogs, ConfigureOkWritesEveryKey) {
    WithRobot([] { g_configure(nullptr, nullptr, nullptr, SW_SHOW); },
              [] {
                  HWND d = WaitDialog("Zephlane settings");
                  ASSERT_TRUE(d);
                  // The balloon is switched on first, so that turning the tray icon off has
                  // something to clear.
                  Click(d, 40015);
                  EXPECT_TRUE(Checked(d, 40015));
                  Click(d, 40014); // tray off: the balloon goes with it
                  EXPECT_FALSE(Checked(d, 40015));
                  EXPECT_FALSE(Enabled(d, 40015));
                  Click(d, 40017);
                  Click(d, 40003);
                  Press(d, 40012);
                  HWND dec = WaitDialog("Decompression settings");
                  ASSERT_TRUE(dec);
                  Click(dec, 40107);
                  // Auto-detect is on by default and keeps the thread edit disabled, so it is
                  // switched off before the 5 is entered.
                  Click(dec, 40001);
                  SetEditInt(dec, 40000, 5);
                  Press(dec, IDOK);
                  EXPECT_TRUE(WaitClosed(dec));
                  Press(d, 40013);
                  HWND comp = WaitDialog("Compression settings");
                  ASSERT_TRUE(comp);
                  // Edits two variants within one opening of the dialog. Switching the list must
                  // keep the unsaved change to Z0Y2, and the click on 40009 afterwards must apply
                  // to Z8RG alone.
                  ComboSelect(comp, 40007, 10); // Z0Y2
                  ComboSelect(comp, 40002, 1);
                  ComboSelect(comp, 40007, 0); // back to RGB: the Z0Y2 edit stays
                  Click(comp, 40009);
                  Press(comp, IDOK);
                  EXPECT_TRUE(WaitClosed(comp));
                  Press(d, IDOK);
              });
    const std::set<std::string> global = {"Version", "NumDecodeThreads", "AutoDecodeThreads",
                                          "DecompSettings_YUV400", "DecompSettings_YUV420",
                                          "DecompSettings_YUV422", "DecompSettings_YUV444", "SuggestRGB",
                                          "NotificationSettings", "EnableCodecLog", "IgnoreClientConfig"};
    const std::vector<std::string> names = ValueNames("Software\\Zephlane");
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), global);
    DWORD v = 0;
    // The default 5 is 1 + 4, for the checked boxes 40014 and 40016. Unchecking 40014 takes away 1
    // and checking 40017 adds 8, leaving 4 + 8 = 12.
    EXPECT_TRUE(ReadDword("Software\\Zephlane", "NotificationSettings", v) && v == 4 + 8);
    EXPECT_TRUE(ReadDword("Software\\Zephlane", "EnableCodecLog", v) && v == 1);
    // The default 9 gains 4 from box 40107, which makes 13.
    EXPECT_TRUE(ReadDword("Software\\Zephlane", "DecompSettings_YUV420", v) && v == 9 + 4);
    EXPECT_TRUE(ReadDword("Software\\Zephlane", "AutoDecodeThreads", v) && v == 0);
    EXPECT_TRUE(ReadDword("Software\\Zephlane", "NumDecodeThreads", v) && v == 5);
    // All seventeen variants are written with complete records, including those that were never
    // selected. Z8Y2 below is one of them and gets its default method 4.
    for (const char* f : kVariantFourCCs)
        EXPECT_EQ(ValueNames(std::string("Software\\Zephlane\\") + f).size(), 9u) << f;
    EXPECT_TRUE(ReadDword("Software\\Zephlane\\Z0Y2", "CompMethod", v) && v == 3);
    EXPECT_TRUE(ReadDword("Software\\Zephlane\\Z8RG", "Interlaced", v) && v == 1);
    EXPECT_TRUE(ReadDword("Software\\Zephlane\\Z8Y2", "CompMethod", v) && v == 4);
}

// Goes through void (*)() because GCC accepts that type as a neutral step between unlike function
// pointers, where a direct cast can draw a warning. A missing export gives null, which main checks
// for.
template <typename F>
F Export(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(g_driver, name)));
}

} // namespace

// --driver=DLL --shots=FOLDER
int main(int argc, char** argv) {
    // Takes googletest's own options out of argv first, so the loop below sees what is left. It
    // skips arguments it does not know.
    testing::InitGoogleTest(&argc, argv);
    std::string dll;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--driver=", 9) == 0)
            dll = argv[i] + 9;
        else if (std::strncmp(argv[i], "--shots=", 8) == 0)
            zltest::g_shots = argv[i] + 8;
    }
    // Without --driver the path is empty and the load fails. The exit code 2 keeps setup errors
    // apart from failed tests, for which RUN_ALL_TESTS returns 1.
    g_driver = LoadLibraryA(dll.c_str());
    if (!g_driver) {
        std::fprintf(stderr, "cannot load the driver %s\n", dll.c_str());
        return 2;
    }
    g_configure = Export<ConfigureFn>("Configure");
    g_configureAdobe = Export<ConfigureFn>("ConfigureAdobe");
    g_driverProc = Export<DriverProcFn>("DriverProc");
    if (!g_configure || !g_configureAdobe || !g_driverProc) {
        std::fputs("the driver lacks an export\n", stderr);
        return 2;
    }
    return RUN_ALL_TESTS();
}
