// The driver's notification-area icon as an application meets it through the
// Video Compression Manager: every Shell_NotifyIconA call of the driver is
// recorded by replacing its import, and its thread and handles are counted.
#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DriverHarness.h"

namespace {

using namespace zltest;

const std::string kBits = sizeof(void *) == 8 ? "(64 bit)" : "(32 bit)";
// the program's name is longer than the 20 characters the icon names
const std::string kApp = "zl_vfw_tray_notifier";

// One recorded call, copied by value: the caller's structure need not outlive the call, while the
// tests look at the record later and from another thread.
struct ShellCall {
  DWORD op = 0;
  DWORD size = 0;
  HWND window = nullptr;
  UINT id = 0, flags = 0, callback = 0;
  HICON icon = nullptr;
  DWORD infoFlags = 0;
  UINT timeout = 0;
  std::string tip, info, title;
};

// Guards g_calls, which the icons' threads append to while the test thread reads or clears it.
std::mutex g_lock;
std::vector<ShellCall> g_calls;
// Filled by ReplaceImport when the driver is first hooked; RecordNotify goes through it only when
// g_callShell is set.
BOOL(WINAPI *g_realNotify)(DWORD, PNOTIFYICONDATAA) = nullptr;
// Each switch makes one replaced import report failure. The fixture clears all three before and
// after a test, so an assertion that leaves a test early cannot carry a failure into the next one.
bool g_failThreads = false, g_failEvents = false, g_failWindows = false;
// the shell itself is called only where the icon is to be seen
bool g_callShell = false;

// Stands in for the shell on whichever thread the driver calls from. It answers TRUE without a
// real icon, so the driver carries on as if the shell had accepted the call.
BOOL WINAPI RecordNotify(DWORD op, PNOTIFYICONDATAA d) {
  ShellCall c;
  c.op = op;
  c.size = d->cbSize;
  c.window = d->hWnd;
  c.id = d->uID;
  c.flags = d->uFlags;
  c.callback = d->uCallbackMessage;
  c.icon = d->hIcon;
  c.infoFlags = d->dwInfoFlags;
  c.timeout = d->uTimeout;
  // strnlen bounds the read by the array, so a text that fills its field without a terminating
  // zero is still copied correctly.
  c.tip.assign(d->szTip, strnlen(d->szTip, sizeof d->szTip));
  c.info.assign(d->szInfo, strnlen(d->szInfo, sizeof d->szInfo));
  c.title.assign(d->szInfoTitle,
                 strnlen(d->szInfoTitle, sizeof d->szInfoTitle));
  {
    // The lock covers only the append and is released before the real shell may be called, so a
    // slow shell does not hold up Calls or ClearCalls.
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.push_back(c);
  }
  return g_callShell ? g_realNotify(op, d) : TRUE;
}

uintptr_t(__cdecl *g_realBeginThread)(void *, unsigned,
                                      unsigned(__stdcall *)(void *), void *,
                                      unsigned, unsigned *);
uintptr_t __cdecl FailingBeginThread(void *s, unsigned stack,
                                     unsigned(__stdcall *f)(void *), void *a,
                                     unsigned fl, unsigned *id) {
  // Zero is how _beginthreadex reports failure; it returns no INVALID_HANDLE_VALUE.
  return g_failThreads ? 0 : g_realBeginThread(s, stack, f, a, fl, id);
}
HANDLE(WINAPI *g_realCreateEvent)(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR);
HANDLE WINAPI FailingCreateEvent(LPSECURITY_ATTRIBUTES sa, BOOL manual,
                                 BOOL initial, LPCSTR name) {
  if (g_failEvents) {
    // A failing CreateEventA sets the last error as well as returning null, so the replacement
    // does both.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return g_realCreateEvent(sa, manual, initial, name);
}
HWND(WINAPI *g_realCreateWindow)
(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE,
 LPVOID);
HWND WINAPI FailingCreateWindow(DWORD ex, LPCSTR cls, LPCSTR title, DWORD style,
                                int x, int y, int w, int h, HWND parent,
                                HMENU menu, HINSTANCE module, LPVOID param) {
  if (g_failWindows) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return g_realCreateWindow(ex, cls, title, style, x, y, w, h, parent, menu,
                            module, param);
}

// Replaces one import of a module; the original address is kept once.
bool ReplaceImport(HMODULE module, const char *dll, const char *name,
                   void *hook, void **original) {
  // A module handle is the address where the image is mapped, and the offsets in its headers count
  // from there. Hence base is added to each one before it is used as a pointer.
  auto *base = reinterpret_cast<uint8_t *>(module);
  auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
  auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &dir =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress)
    return false;
  for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(
           base + dir.VirtualAddress);
       imp->Name; ++imp) {
    // The loader overwrites FirstThunk with function addresses, so the names can only be read from
    // OriginalFirstThunk. A descriptor without that table is passed over.
    if (lstrcmpiA(reinterpret_cast<const char *>(base + imp->Name), dll) != 0 ||
        !imp->OriginalFirstThunk)
      continue;
    auto *names =
        reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->OriginalFirstThunk);
    auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
    // Both tables run in parallel: entry i of names describes the function whose address is in
    // entry i of slots. Both pointers must therefore advance together, also on continue.
    for (; names->u1.AddressOfData; ++names, ++slots) {
      // An import by ordinal carries a number instead of an offset to a name, so following it as
      // an offset would read a wild address.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
        continue;
      auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(
          base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char *>(byName->Name), name) != 0)
        continue;
      void **slot = reinterpret_cast<void **>(&slots->u1.Function);
      // Hooking the same load again must stop here. Otherwise the hook's own address could be
      // saved as the original, and the replacement would call itself without end.
      if (*slot == hook)
        return true;
      DWORD old = 0;
      // The import table may lie in read-only memory after loading, so the page is made writable
      // for the one store and then gets its former protection back.
      if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old))
        return false;
      if (!*original)
        *original = *slot;
      *slot = hook;
      VirtualProtect(slot, sizeof *slot, old, &old);
      return true;
    }
  }
  return false;
}

// GetModuleHandleA adds no reference, so asking does not keep the driver loaded. The tests that
// wait for it to unload depend on this.
HMODULE LoadedDriver() { return GetModuleHandleA(DriverPath().c_str()); }

// The driver as the manager loaded it, its imports replaced (again after
// each load).
bool HookDriver() {
  // Null when the driver is not loaded, which makes the result false. The chain also stops at the
  // first import that cannot be replaced, so true means that all four are in place.
  HMODULE m = LoadedDriver();
  return m &&
         ReplaceImport(m, "shell32.dll", "Shell_NotifyIconA",
                       reinterpret_cast<void *>(&RecordNotify),
                       reinterpret_cast<void **>(&g_realNotify)) &&
         ReplaceImport(m, "msvcrt.dll", "_beginthreadex",
                       reinterpret_cast<void *>(&FailingBeginThread),
                       reinterpret_cast<void **>(&g_realBeginThread)) &&
         ReplaceImport(m, "kernel32.dll", "CreateEventA",
                       reinterpret_cast<void *>(&FailingCreateEvent),
                       reinterpret_cast<void **>(&g_realCreateEvent)) &&
         ReplaceImport(m, "user32.dll", "CreateWindowExA",
                       reinterpret_cast<void *>(&FailingCreateWindow),
                       reinterpret_cast<void **>(&g_realCreateWindow));
}

// Returns a copy taken under the lock, so a test can walk through it while an icon's thread
// records further calls.
std::vector<ShellCall> Calls() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls;
}

void ClearCalls() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_calls.clear();
}

// Polls every 2 ms until the condition holds or the time is up. The condition is tested before the
// clock, so one that already holds succeeds without sleeping.
bool WaitFor(const std::function<bool()> &done, int millis = 5000) {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    Sleep(2);
  }
  return true;
}

// Waits for at least n calls, then 50 ms more for surplus ones, and only then compares exactly.
// With n = 0 the first wait ends at once, and the pause is what would expose an unwanted call.
bool CallCountIs(size_t n) {
  return WaitFor([n] { return Calls().size() >= n; }) &&
         (Sleep(50), Calls().size() == n);
}

void SetNotification(DWORD v) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zephlane", 0, nullptr,
                            0, KEY_SET_VALUE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(k, "NotificationSettings", 0, REG_DWORD,
                 reinterpret_cast<const BYTE *>(&v), 4);
  RegCloseKey(k);
}

// An RGB codec with the formats of a small bottom-up RGB24 session.
struct Session {
  HIC hic = nullptr;
  BITMAPINFOHEADER raw{};
  Format packed;

  // The order matters: the setting is stored before the codec opens, and the imports can be
  // replaced only once opening has loaded the driver. If hooking fails, packed gets no format from
  // the codec and the later begin has nothing valid to work with.
  explicit Session(DWORD notification) {
    SetNotification(notification);
    hic = OpenCodec("Z8RG", false, ICMODE_COMPRESS);
    // A row takes 64 * 3 = 192 bytes, already a multiple of 4, so the image size needs no padding.
    raw = Bitmap(BI_RGB, 24, 64, 32, 64 * 32 * 3);
    if (hic && HookDriver())
      ICCompressGetFormat(hic, &raw, packed.h());
  }
  // A test that closes the codec itself must set hic to null, or it would be closed a second time
  // here.
  ~Session() {
    if (hic)
      ICClose(hic);
  }
  LRESULT BeginCompress() { return ICCompressBegin(hic, &raw, packed.h()); }
  LRESULT BeginDecompress() { return ICDecompressBegin(hic, packed.h(), &raw); }
};

// the system opens a few handles of its own on the way, once; a leak of the
// driver's would be one per session
constexpr DWORD kSystemHandles = 4;

// The process's handles in the system's list of all handles (Wine answers
// GetProcessHandleCount with 0).
struct HandleEntry {
  // The fields must keep the order and sizes of the system's own entries, since the buffer is read
  // through this type: 16 bytes each in a 32-bit process, 24 in a 64-bit one because of the larger
  // pointer and its alignment.
  ULONG pid;
  UCHAR type, flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};
// Returns 0 when neither way of counting works; callers that compare counts have to check for that
// first.
DWORD HandleCount() {
  DWORD n = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &n) && n)
    return n;
  using Query = LONG(WINAPI *)(ULONG, PVOID, ULONG, PULONG);
  static const auto query =
      reinterpret_cast<Query>(reinterpret_cast<void *>(GetProcAddress(
          GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query)
    return 0;
  std::vector<uint8_t> buffer(1 << 20);
  ULONG needed = 0;
  // The needed size is not relied on: the buffer starts at 1 MiB and doubles for as long as the
  // system reports it as too small.
  while (query(16, buffer.data(), ULONG(buffer.size()), &needed) ==
         LONG(0xC0000004)) // too small
    buffer.resize(buffer.size() * 2);
  const ULONG count = *reinterpret_cast<const ULONG *>(buffer.data());
  // The entries contain a pointer and are aligned to it, so they start one pointer size into the
  // buffer: 4 bytes after the start in a 32-bit process, 8 in a 64-bit one.
  const auto *entries =
      reinterpret_cast<const HandleEntry *>(buffer.data() + sizeof(void *));
  n = 0;
  // The reported count is also checked against the buffer's end, so a larger number than was
  // delivered cannot lead the loop outside it.
  for (ULONG i = 0;
       i < count &&
       sizeof(void *) + (i + 1) * sizeof(HandleEntry) <= buffer.size();
       ++i)
    n += entries[i].pid == GetCurrentProcessId();
  return n;
}

class Tray : public testing::Test {
protected:
  void SetUp() override {
    ClearCalls();
    g_failThreads = g_failEvents = g_failWindows = false;
  }
  void TearDown() override {
    g_failThreads = g_failEvents = g_failWindows = false;
  }
};

TEST_F(Tray, ShellCallsOfASession) {
  const std::string compressText =
      "App: " + kApp + " " + kBits +
      "\nIn: RGB24 (bottom-up)\nComp: RGB\nRes: 64 x 32";
  const std::string decompressText =
      "App: " + kApp + " " + kBits +
      "\nComp: RGB\nOut: RGB24 (bottom-up)\nRes: 64 x 32";
  const std::string compressTitle = "Zephlane " + kBits + " compressing...";
  const std::string decompressTitle = "Zephlane " + kBits + " decompressing...";
  struct Case {
    // The expected results show the bits: 1 is the icon and 2 the balloon while compressing, 4 and
    // 8 the same while decompressing. So 5 = 1 + 4 gives an icon either way, and 12 = 4 + 8 adds a
    // balloon to decompression only.
    DWORD notification;
    bool decompress;
    bool icon, balloon;
  } cases[] = {
      {5, false, true, false},  {5, true, true, false},
      {3, false, true, true},   {12, true, true, true},
      {2, false, false, false}, // a balloon needs the icon
      {8, true, false, false},  {4, false, false, false},
      {1, true, false, false},  {0, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "settings " << c.notification
                 << (c.decompress ? " decompress" : " compress"));
    ClearCalls();
    Session s(c.notification);
    ASSERT_TRUE(s.hic);
    ASSERT_EQ(c.decompress ? s.BeginDecompress() : s.BeginCompress(), ICERR_OK);
    if (!c.icon) {
      // Checked after the begin and again after the end: where no icon was added, no removal may
      // be sent either.
      EXPECT_TRUE(CallCountIs(0));
      EXPECT_EQ(c.decompress ? ICDecompressEnd(s.hic) : ICCompressEnd(s.hic),
                ICERR_OK);
      EXPECT_TRUE(CallCountIs(0));
      continue;
    }
    const std::string &text = c.decompress ? decompressText : compressText;
    const std::string &title = c.decompress ? decompressTitle : compressTitle;
    // Adding the icon and setting its tip make two calls, the balloon a third. This has to be an
    // ASSERT, because the code below indexes that many records.
    ASSERT_TRUE(CallCountIs(c.balloon ? 3 : 2));
    std::vector<ShellCall> calls = Calls();
    const ShellCall &add = calls[0];
    EXPECT_EQ(add.op, DWORD(NIM_ADD));
    // The size ends behind guidItem, so it leaves out the hBalloonIcon field that later Windows
    // versions appended to the structure.
    EXPECT_EQ(add.size,
              DWORD(offsetof(NOTIFYICONDATAA, guidItem) + sizeof(GUID)));
    EXPECT_EQ(add.id, 100u);
    EXPECT_EQ(add.flags, UINT(NIF_ICON | NIF_MESSAGE));
    EXPECT_EQ(add.callback, UINT(WM_USER + 10));
    EXPECT_TRUE(add.icon);
    ASSERT_TRUE(IsWindow(add.window));
    const ShellCall &tip = calls[1];
    EXPECT_EQ(tip.op, DWORD(NIM_MODIFY));
    EXPECT_EQ(tip.flags, UINT(NIF_ICON | NIF_TIP));
    EXPECT_EQ(tip.window, add.window);
    EXPECT_EQ(tip.id, 100u);
    EXPECT_EQ(tip.tip, text);
    if (c.balloon) {
      const ShellCall &b = calls[2];
      EXPECT_EQ(b.op, DWORD(NIM_MODIFY));
      EXPECT_EQ(b.flags, UINT(NIF_ICON | NIF_TIP | NIF_INFO));
      EXPECT_EQ(b.title, title);
      EXPECT_EQ(b.info, text);
      EXPECT_EQ(b.tip, text);
      EXPECT_EQ(b.infoFlags, DWORD(NIIF_INFO));
      EXPECT_EQ(b.timeout, 15000u);
    }
    // Copied because add refers into calls, and calls is assigned anew in the mouse loop below.
    const HWND window = add.window;
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    // Only the 27 characters of the prefix are fixed; what follows differs between instances, as
    // TwoInstancesUseTwoWindowClasses checks.
    EXPECT_EQ(std::strncmp(name, "ZEPHLANE_TRAY_WINDOW_CLASS_", 27), 0) << name;

    // mouse activity on the icon: a left or right press shows the balloon
    struct Mouse {
      LPARAM message;
      LRESULT answer;
      bool balloon;
    } mice[] = {{WM_MOUSEMOVE, 0, false},
                {WM_LBUTTONDOWN, 1, true},
                {WM_LBUTTONUP, 0, false},
                {WM_RBUTTONDOWN, 1, true},
                {WM_LBUTTONDBLCLK, 0, false}};
    for (const Mouse &m : mice) {
      ClearCalls();
      // This imitates the shell, which passes the mouse message in lParam of the callback message
      // that was registered with the icon. SendMessageA returns only after the window's thread has
      // handled it.
      EXPECT_EQ(SendMessageA(window, WM_USER + 10, 0, m.message), m.answer)
          << m.message;
      calls = Calls(); // sent: done once it answered
      ASSERT_EQ(calls.size(), m.balloon ? 1u : 0u) << m.message;
      if (m.balloon) {
        EXPECT_EQ(calls[0].flags, UINT(NIF_ICON | NIF_TIP | NIF_INFO));
        EXPECT_EQ(calls[0].title, title);
        EXPECT_EQ(calls[0].info, text);
      }
    }

    // Cleared so that the removal is the one call left to count.
    ClearCalls();
    EXPECT_EQ(c.decompress ? ICDecompressEnd(s.hic) : ICCompressEnd(s.hic),
              ICERR_OK);
    ASSERT_TRUE(CallCountIs(1));
    calls = Calls();
    EXPECT_EQ(calls[0].op, DWORD(NIM_DELETE));
    EXPECT_EQ(calls[0].window, window);
    EXPECT_EQ(calls[0].id, 100u);
    // The window belongs to the icon's thread and may outlive both the end call and the recorded
    // removal, so its disappearance is waited for.
    EXPECT_TRUE(WaitFor([window] { return !IsWindow(window); }));
  }
}

TEST_F(Tray, EveryBeginAndCloseRemovesTheIcon) {
  // a second begin ends the first session's icon; closing ends the last
  // (the two icons' threads run side by side: their calls only keep their
  // own order)
  Session s(5);
  ASSERT_TRUE(s.hic);
  ASSERT_EQ(s.BeginCompress(), ICERR_OK);
  ASSERT_EQ(s.BeginDecompress(), ICERR_OK);
  // Closed by hand without an end call, so that closing alone has to remove the second icon. The
  // null keeps the destructor from closing it again.
  ICClose(s.hic);
  s.hic = nullptr;
  // Two icons with three calls each: add, tip and delete.
  ASSERT_TRUE(CallCountIs(6));
  std::vector<HWND> windows;
  for (const ShellCall &c : Calls())
    if (c.op == NIM_ADD)
      windows.push_back(c.window);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_NE(windows[0], windows[1]);
  for (int i = 0; i < 2; ++i) {
    std::vector<ShellCall> own;
    // Sorting the calls by window restores each icon's own order, however the calls of the two
    // threads were mixed in the record.
    for (const ShellCall &c : Calls())
      if (c.window == windows[i])
        own.push_back(c);
    ASSERT_EQ(own.size(), 3u);
    EXPECT_EQ(own[0].op, DWORD(NIM_ADD));
    EXPECT_EQ(own[1].op, DWORD(NIM_MODIFY));
    EXPECT_NE(own[1].tip.find(i == 0 ? "\nIn: RGB24" : "\nOut: RGB24"),
              std::string::npos)
        << own[1].tip;
    EXPECT_EQ(own[2].op, DWORD(NIM_DELETE));
  }
}

TEST_F(Tray, TwoInstancesUseTwoWindowClasses) {
  Session a(5), b(5);
  ASSERT_TRUE(a.hic && b.hic);
  ASSERT_EQ(a.BeginCompress(), ICERR_OK);
  ASSERT_EQ(b.BeginCompress(), ICERR_OK);
  // An add and a tip for each instance; the two removals bring the total to 6 at the end.
  ASSERT_TRUE(CallCountIs(4));
  std::vector<HWND> windows;
  for (const ShellCall &c : Calls())
    if (c.op == NIM_ADD)
      windows.push_back(c.window);
  ASSERT_EQ(windows.size(), 2u);
  // Both windows exist at the same time, so a shared class name would show here. The class names
  // are read before the sessions end because the windows go away with them.
  char first[256] = {}, second[256] = {}, title[64] = {};
  ASSERT_GT(GetClassNameA(windows[0], first, sizeof first), 0);
  ASSERT_GT(GetClassNameA(windows[1], second, sizeof second), 0);
  EXPECT_STRNE(first, second);
  GetWindowTextA(windows[0], title, sizeof title);
  EXPECT_STREQ(title, "TrayWindow");
  EXPECT_EQ(ICCompressEnd(a.hic), ICERR_OK);
  EXPECT_EQ(ICCompressEnd(b.hic), ICERR_OK);
  EXPECT_TRUE(CallCountIs(6));
}

TEST_F(Tray, CyclesLeaveThreadsAndHandlesWhereTheyStarted) {
  Session s(5);
  ASSERT_TRUE(s.hic);
  // one session first, so that what loads once has loaded
  ASSERT_EQ(s.BeginCompress(), ICERR_OK);
  ASSERT_EQ(ICCompressEnd(s.hic), ICERR_OK);
  ASSERT_TRUE(CallCountIs(3));
  Sleep(100);
  // The baseline is taken after the warm-up session's removal and a pause in which its thread can
  // finish. A thread still running here would raise the limit and could hide a leak.
  const DWORD threads = ThreadCount(), handles = HandleCount();
  ASSERT_GT(threads, 0u);
  ASSERT_GT(handles, 0u);
  // Even rounds compress and odd rounds decompress, so both paths start and stop a notifier 100
  // times.
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(i % 2 ? s.BeginDecompress() : s.BeginCompress(), ICERR_OK);
    ASSERT_EQ(i % 2 ? ICDecompressEnd(s.hic) : ICCompressEnd(s.hic), ICERR_OK);
  }
  // A thread may still be on its way out when the end call returns, so the count is given time to
  // fall back.
  EXPECT_TRUE(WaitFor([threads] { return ThreadCount() <= threads; }))
      << ThreadCount() << " threads, " << threads << " before";
  EXPECT_TRUE(WaitFor([handles] {
    return HandleCount() <= handles + kSystemHandles;
  })) << HandleCount()
      << " handles, " << handles << " before";
  size_t adds = 0, deletes = 0;
  for (const ShellCall &c : Calls()) {
    adds += c.op == NIM_ADD;
    deletes += c.op == NIM_DELETE;
  }
  // 200 rounds and the warm-up session, whose calls were not cleared.
  EXPECT_EQ(adds, 201u);
  EXPECT_EQ(deletes, 201u);
}

TEST_F(Tray, UnloadingRightAfterTheEnd) {
  // Unloading can be observed only if nothing else holds the driver at the start, so a codec left
  // open by another test is reported here and not as a failure further down.
  ASSERT_TRUE(WaitFor([] { return !LoadedDriver(); }))
      << "another open keeps the driver";
  // The first round ends the session and then closes the codec, the second leaves everything to
  // the close in the destructor.
  for (bool close : {false, true}) {
    {
      Session s(7);
      ASSERT_TRUE(s.hic);
      ASSERT_EQ(s.BeginCompress(), ICERR_OK);
      if (!close) {
        ASSERT_EQ(ICCompressEnd(s.hic), ICERR_OK);
      }
    } // the manager unloads the driver; the icon's thread still holds it
    EXPECT_TRUE(WaitFor([] { return !LoadedDriver(); }))
        << "the driver stays loaded";
  }
  EXPECT_TRUE(CallCountIs(8)); // icon, tip, balloon and removal twice
}

// A notifier without its event or thread is given up at once; one without a
// window runs until the end tells it to quit.
TEST_F(Tray, BeginGoesOnWhenTheNotifierCannotStart) {
  // Each pointer selects one switch, so the three failures are tested one at a time, each with a
  // freshly loaded and hooked driver.
  for (bool *failure : {&g_failThreads, &g_failEvents, &g_failWindows}) {
    ClearCalls();
    {
      Session s(7);
      ASSERT_TRUE(s.hic);
      ASSERT_EQ(s.BeginCompress(), ICERR_OK);
      ASSERT_EQ(ICCompressEnd(s.hic), ICERR_OK);
      // A complete session first: add, tip, balloon and delete. It proves that the notifier works
      // before the failure is switched on, and lets one-time loading happen ahead of the baseline.
      ASSERT_TRUE(CallCountIs(4));
      Sleep(100);
      const DWORD threads = ThreadCount(), handles = HandleCount();
      ClearCalls();
      *failure = true;
      for (int i = 0; i < 20; ++i) {
        // The icon is an extra: compression must begin and end normally even though its notifier
        // could not start.
        ASSERT_EQ(s.BeginCompress(), ICERR_OK);
        ASSERT_EQ(ICCompressEnd(s.hic), ICERR_OK);
      }
      *failure = false;
      // nothing was shown and nothing was left behind
      EXPECT_TRUE(CallCountIs(0));
      EXPECT_TRUE(WaitFor([threads] { return ThreadCount() <= threads; }));
      EXPECT_TRUE(WaitFor([handles] {
        return HandleCount() <= handles + kSystemHandles;
      })) << HandleCount()
          << " handles, " << handles << " before";
    }
    // and the driver's module was let go
    EXPECT_TRUE(WaitFor([] { return !LoadedDriver(); }));
  }
}

// Not run by ctest: keeps an icon with its balloon for a screenshot.
TEST_F(Tray, DISABLED_HoldIconForAScreenshot) {
  // Set before the session begins so that the add reaches the real shell too; later changes to an
  // icon it does not know would show nothing.
  g_callShell = true;
  Session s(3);
  ASSERT_TRUE(s.hic);
  ASSERT_EQ(s.BeginCompress(), ICERR_OK);
  Sleep(8000);
  ICCompressEnd(s.hic);
}

} // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  // Exit code 2 tells a failed set-up apart from failed tests, for which RUN_ALL_TESTS returns 1.
  return SetUpFromCommandLine(argc, argv) ? RUN_ALL_TESTS() : 2;
}
