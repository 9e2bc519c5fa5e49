// The tray notifier under a display: its shell calls recorded through the
// test seam, its thread and handle bookkeeping, forced start failures, and
// the driver DLL unloaded right after a session that showed the icon.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "DisplayRobot.h"
#include "VfwCodecInstance.h"

namespace {

using namespace vfw;

// Guards g_calls between the hook, which can run on a notifier thread, and the test that reads the
// list.
std::mutex g_lock;
std::vector<TrayShellCall> g_calls;

void Record(const TrayShellCall& c) {
    std::lock_guard<std::mutex> l(g_lock);
    g_calls.push_back(c);
}

// Returns a copy, so a test can go through the calls without holding the lock while more arrive.
std::vector<TrayShellCall> Calls() {
    std::lock_guard<std::mutex> l(g_lock);
    return g_calls;
}

// waits until at least n calls were made
std::vector<TrayShellCall> WaitCalls(size_t n) {
    // Gives up after 250 waits of 20 ms, about five seconds, and returns what is there; callers
    // therefore check the size before they index.
    for (int i = 0; i < 250 && Calls().size() < n; ++i)
        Sleep(20);
    return Calls();
}

const std::string kBits = sizeof(void*) == 8 ? "(64 bit)" : "(32 bit)";

// Builds the program name expected in the tip: the part after the last backslash, cut to 20
// characters. Without a backslash, npos + 1 wraps to 0 and the whole path is kept.
std::string AppName() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(s.find_last_of('\\') + 1).substr(0, 20);
}

// One compressor instance with a 64 x 32 picture of 24-bit RGB, 64 * 32 * 3 = 6144 bytes. The
// positive height makes it bottom-up. The 256 bytes of out hold the output format, not picture
// data.
struct Session {
    std::unique_ptr<VfwCodecInstance> in;
    std::vector<uint8_t> out = std::vector<uint8_t>(256);
    BitmapInfoHeader bih{};
    explicit Session(int32_t notification) {
        IcOpen open{};
        open.fccType = kFccVidc;
        open.fccHandler = MakeFourCC('Z', '8', 'R', 'G');
        in.reset(OpenInstance(&open));
        // Set after the open, so the test's value replaces whatever the instance started with.
        in->settings.NotificationSettings = notification;
        bih = {40, 64, 32, 1, 24, 0, 64 * 32 * 3, 0, 0, 0, 0};
    }
    // The format query fills out, which CompressBegin then takes as its output format, so the
    // order matters. A failed query returns -100 and never reaches the begin.
    Lresult Begin() {
        auto* o = reinterpret_cast<BitmapInfoHeader*>(out.data());
        if (in->CompressGetFormat(&bih, o) != kIcerrOk)
            return -100;
        return in->CompressBegin(&bih, o);
    }
};

// Each test starts with an empty list and the recording hook in place. TearDown also resets the
// start fault, which would otherwise make later tests fail to start a notifier.
class Tray : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        SetTrayShellHook(Record);
    }
    void TearDown() override {
        SetTrayShellHook(nullptr);
        SetTrayStartFault(TrayStartFault::None);
    }
};

// The indexes follow one session: call 0 adds the icon, 1 sets the tip, 2 and 3 are the balloons
// of two clicks, and 4 deletes the icon.
TEST_F(Tray, IconTipBalloonAndDelete) {
    Session s(1); // icon while compressing, no balloon
    ASSERT_EQ(s.Begin(), kIcerrOk);
    ASSERT_TRUE(s.in->tray);
    // Read while the notifier exists: CompressEnd clears the tray pointer, but the handle is
    // needed afterwards to see the window go.
    const uintptr_t window = TrayWindowHandle(s.in->tray);
    ASSERT_NE(window, 0u);
    std::vector<TrayShellCall> calls = WaitCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].message, DWORD(NIM_ADD));
    EXPECT_EQ(calls[0].id, 100u);
    EXPECT_EQ(calls[0].flags, DWORD(NIF_ICON | NIF_MESSAGE));
    EXPECT_EQ(calls[0].callbackMessage, DWORD(WM_USER + 10));
    EXPECT_EQ(calls[0].icon, 10); // the compressing icon
    EXPECT_EQ(calls[0].window, window);
    const std::string text = "App: " + AppName() + " " + kBits + "\nIn: " + s.in->status.hostFormat +
                             (s.in->status.bottomUp ? " (bottom-up)" : "") + "\nComp: RGB\nRes: 64 x 32";
    EXPECT_EQ(calls[1].message, DWORD(NIM_MODIFY));
    EXPECT_EQ(calls[1].flags, DWORD(NIF_ICON | NIF_TIP));
    EXPECT_EQ(calls[1].tip, text);
    // rfind with position 0 can match only at the start, so this is a prefix test that allows more
    // text after "RGB24".
    EXPECT_EQ(std::string(s.in->status.hostFormat).rfind("RGB24", 0), 0u);

    // a click shows the balloon; other mouse activity does nothing
    const HWND w = reinterpret_cast<HWND>(window);
    // Plays the shell's part: the message is the callbackMessage and 100 the icon id, both
    // registered by the add call. SendMessageA waits for the window procedure, so its result tells
    // handled (1) from ignored (0).
    EXPECT_EQ(SendMessageA(w, WM_USER + 10, 100, WM_MOUSEMOVE), 0);
    EXPECT_EQ(SendMessageA(w, WM_USER + 10, 100, WM_LBUTTONDOWN), 1);
    EXPECT_EQ(SendMessageA(w, WM_USER + 10, 100, WM_RBUTTONDOWN), 1);
    calls = WaitCalls(4);
    ASSERT_EQ(calls.size(), 4u);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(calls[i].message, DWORD(NIM_MODIFY));
        EXPECT_EQ(calls[i].flags, DWORD(NIF_ICON | NIF_TIP | NIF_INFO));
        EXPECT_EQ(calls[i].title, "Zephlane " + kBits + " compressing...");
        EXPECT_EQ(calls[i].text, text);
        EXPECT_EQ(calls[i].timeout, 15000u);
        EXPECT_EQ(calls[i].infoFlags, DWORD(NIIF_INFO));
    }
    EXPECT_EQ(s.in->CompressEnd(), kIcerrOk);
    EXPECT_FALSE(s.in->tray);
    calls = WaitCalls(5);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4].message, DWORD(NIM_DELETE));
    EXPECT_EQ(calls[4].id, 100u);
    // The delete call can be recorded before the window is destroyed, so its end is polled for
    // separately.
    for (int i = 0; i < 250 && IsWindow(w); ++i)
        Sleep(20);
    EXPECT_FALSE(IsWindow(w));
}

// Value 3 gives three calls: add, tip and balloon. The test above covers 1, which gives only the
// first two. Values 2, 4 and 0 start no notifier at all.
TEST_F(Tray, NotificationBits) {
    struct {
        int32_t bits;
        size_t calls;
        bool started;
    } const cases[] = {{3, 3, true}, {2, 0, false}, {4, 0, false}, {0, 0, false}};
    for (const auto& c : cases) {
        g_calls.clear();
        Session s(c.bits);
        ASSERT_EQ(s.Begin(), kIcerrOk);
        EXPECT_EQ(s.in->tray != nullptr, c.started) << c.bits;
        const std::vector<TrayShellCall> calls = WaitCalls(c.calls);
        // WaitCalls returns as soon as the count is reached, at once for 0, so this pause gives
        // surplus calls time to show up.
        Sleep(100);
        EXPECT_EQ(Calls().size(), c.calls) << c.bits;
        if (c.calls == 3) {
            EXPECT_EQ(calls[2].flags, DWORD(NIF_ICON | NIF_TIP | NIF_INFO)); // the balloon at begin
        }
        s.in->CompressEnd();
    }
}

// Both sessions stay open together, as a class name can be registered only once per module at a
// time. The names share a prefix and must differ after it.
TEST_F(Tray, TwoInstancesTwoClassNames) {
    Session a(1), b(1);
    ASSERT_EQ(a.Begin(), kIcerrOk);
    ASSERT_EQ(b.Begin(), kIcerrOk);
    char ca[128] = {}, cb[128] = {};
    GetClassNameA(reinterpret_cast<HWND>(TrayWindowHandle(a.in->tray)), ca, sizeof ca);
    GetClassNameA(reinterpret_cast<HWND>(TrayWindowHandle(b.in->tray)), cb, sizeof cb);
    EXPECT_EQ(std::string(ca).rfind("ZEPHLANE_TRAY_WINDOW_CLASS_", 0), 0u) << ca;
    EXPECT_STRNE(ca, cb);
    a.in->CompressEnd();
    b.in->CompressEnd();
}

DWORD HandleCount() {
    DWORD n = 0;
    GetProcessHandleCount(GetCurrentProcess(), &n);
    return n;
}

// waits for the notifier threads to end
bool Settle() {
    // Waits up to 500 times 10 ms. The count is read again for the result, so a timeout returns
    // false.
    for (int i = 0; i < 500 && TrayThreadsRunning() > 0; ++i)
        Sleep(10);
    Sleep(50); // past FreeLibraryAndExitThread
    return TrayThreadsRunning() == 0;
}

TEST_F(Tray, StartStopCyclesLeaveNothingBehind) {
    SetTrayShellHook(nullptr);
    IcOpen open{};
    open.fccType = kFccVidc;
    open.fccHandler = MakeFourCC('Z', '8', 'R', 'G');
    std::unique_ptr<VfwCodecInstance> in(OpenInstance(&open));
    // one cycle first, so that lazily made objects exist before counting
    in->tray = StartTrayNotifier();
    StopTrayNotifier(*in);
    ASSERT_TRUE(Settle());
    // The baseline is taken only after the first cycle has fully ended; a thread still running
    // would add its own handles to it.
    const DWORD handles = HandleCount();
    const uint32_t started = TrayNotifierCount();
    for (int i = 0; i < 500; ++i) {
        in->tray = StartTrayNotifier();
        ASSERT_TRUE(TrayHasWindow(in->tray)) << i;
        StopTrayNotifier(*in);
    }
    EXPECT_EQ(TrayNotifierCount(), started + 500);
    EXPECT_TRUE(Settle());
    // The slack of 2 allows for unrelated handles, while a leak of one handle per cycle would add
    // 500.
    EXPECT_LE(HandleCount(), handles + 2);
}

// A notifier that cannot start must not fail the compression. Setting 3 would normally start one,
// yet begin and end succeed with a null tray pointer, and no shell call is recorded.
TEST_F(Tray, ForcedStartFailuresReturnFromTheBegin) {
    const DWORD handles = HandleCount();
    for (TrayStartFault f : {TrayStartFault::Event, TrayStartFault::Thread}) {
        SetTrayStartFault(f);
        EXPECT_EQ(StartTrayNotifier(), nullptr);
        Session s(3);
        EXPECT_EQ(s.Begin(), kIcerrOk);
        EXPECT_FALSE(s.in->tray);
        EXPECT_EQ(s.in->CompressEnd(), kIcerrOk);
    }
    SetTrayStartFault(TrayStartFault::None);
    EXPECT_LE(HandleCount(), handles + 2);
    EXPECT_TRUE(Calls().empty());
}

using DriverProcFn = LRESULT(WINAPI*)(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM);

// The real DLL, the real shell: the icon shows in the Wine desktop, and the
// DLL goes right after the session while its notifier thread still runs.
TEST_F(Tray, DriverUnloadsRightAfterASession) {
    SetTrayShellHook(nullptr);
    for (int round = 0; round < 5; ++round) {
        // The value must be in the registry before the driver is opened. The key is deleted at the
        // end of this round, so the later rounds run without it.
        if (round == 0) { // the first session also shows its balloon
            HKEY k;
            RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zephlane", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                            nullptr);
            const DWORD v = 3;
            RegSetValueExA(k, "NotificationSettings", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
            RegCloseKey(k);
        }
        HMODULE dll = LoadLibraryA("zephlane.dll");
        ASSERT_TRUE(dll);
        auto proc = reinterpret_cast<DriverProcFn>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "DriverProc")));
        ASSERT_TRUE(proc);
        IcOpen open{};
        open.dwSize = sizeof open;
        open.fccType = kFccVidc;
        open.fccHandler = MakeFourCC('Z', '8', 'R', 'G');
        // The result of DRV_OPEN identifies the instance and is the first argument of every later
        // message, up to DRV_CLOSE.
        const DWORD_PTR id = DWORD_PTR(proc(0, nullptr, DRV_OPEN, 0, reinterpret_cast<LPARAM>(&open)));
        ASSERT_TRUE(id);
        BitmapInfoHeader bih{40, 64, 32, 1, 24, 0, 64 * 32 * 3, 0, 0, 0, 0};
        std::vector<uint8_t> out(256);
        ASSERT_EQ(proc(id, nullptr, 0x4004, reinterpret_cast<LPARAM>(&bih), reinterpret_cast<LPARAM>(out.data())), 0);
        ASSERT_EQ(proc(id, nullptr, 0x4007, reinterpret_cast<LPARAM>(&bih), reinterpret_cast<LPARAM>(out.data())), 0);
        if (round == 0) {
            // Gives the icon and balloon time to appear before the desktop is captured; Shot
            // itself does nothing when no folder was given.
            Sleep(1500);
            zltest::Shot(GetDesktopWindow(), "tray");
        }
        proc(id, nullptr, 0x4009, 0, 0);
        proc(id, nullptr, DRV_CLOSE, 0, 0);
        FreeLibrary(dll);
        if (round == 0)
            RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zephlane");
    }
    // the last notifier thread lets the DLL go when it ends
    for (int i = 0; i < 250 && GetModuleHandleA("zephlane.dll"); ++i)
        Sleep(20);
    EXPECT_FALSE(GetModuleHandleA("zephlane.dll"));
}

} // namespace

// --shots=FOLDER
int main(int argc, char** argv) {
    // Takes the options it knows out of argv first, which leaves --shots for the loop below.
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--shots=", 8) == 0)
            zltest::g_shots = argv[i] + 8;
    return RUN_ALL_TESTS();
}
