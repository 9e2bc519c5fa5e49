#include "TrayNotifier.h"

#include <cstring>

#include "LogText.h"
#include "VfwCodecInstance.h"

namespace vfw {

namespace {

constexpr size_t kAppChars = 20;
constexpr size_t kTipChars = 127;

std::string_view Field(const char (&text)[64]) { return {text, strnlen(text, sizeof text)}; }

} // namespace

TrayTexts ComposeTrayTexts(const TrayStatus& s, std::string_view programPath) {
    const size_t slash = programPath.rfind('\\');
    std::string_view app = slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    app = app.substr(0, kAppChars);
    const std::string_view bits = sizeof(void*) == 8 ? " (64 bit)" : " (32 bit)";
    const std::string_view bottomUp = s.bottomUp ? " (bottom-up)" : "";
    const std::string size = Cat(std::to_string(s.width), " x ", std::to_string(s.height));
    TrayTexts t;
    switch (s.state) {
    case kTrayCompressing:
        t.title = Cat("Zephlane", bits, " compressing...");
        t.text = Cat("App: ", app, bits, "\nIn: ", Field(s.hostFormat), bottomUp, "\nComp: ", Field(s.compressedFormat),
                     "\nRes: ", size);
        break;
    case kTrayDecompressing:
        t.title = Cat("Zephlane", bits, " decompressing...");
        t.text = Cat("App: ", app, bits, "\nComp: ", Field(s.compressedFormat), "\nOut: ", Field(s.hostFormat),
                     bottomUp, "\nRes: ", size);
        break;
    default:
        t.title = Cat("Zephlane", bits, " idle...");
        t.text = Cat("App: ", app, "\nIdle...");
        break;
    }
    t.tip = t.text.substr(0, kTipChars);
    return t;
}

} // namespace vfw

#if defined(_WIN32)

#include <windows.h>
#include <shellapi.h>

#include <process.h>

#include <atomic>
#include <cstddef>
#include <new>

static_assert(vfw::kTrayCallback == WM_USER + 10 && vfw::kTrayBalloon == WM_USER + 15);

namespace vfw {

struct TrayNotifier {
    uint32_t id = 0;
    HMODULE module = nullptr; // an extra reference, dropped as the thread ends
    DWORD threadId = 0;
    HANDLE created = nullptr; // manual reset, set once the window exists or failed
    ATOM windowClass = 0;
    HWND window = nullptr;
    TrayStatus* status = nullptr;
    bool shown = false;
    HICON icons[2] = {};    // compressing, every other state
    bool ownsIcon[2] = {};
};

namespace {

std::atomic<uint32_t> g_trayCount{0};

// the size Windows knows up to and including guidItem
constexpr DWORD kNotifyDataSize = DWORD(offsetof(NOTIFYICONDATAA, guidItem) + sizeof(GUID));

NOTIFYICONDATAA IconData(const TrayNotifier& n, UINT flags) {
    NOTIFYICONDATAA d;
    std::memset(&d, 0, sizeof d);
    d.cbSize = kNotifyDataSize;
    d.hWnd = n.window;
    d.uID = kTrayIconId;
    d.uFlags = flags;
    d.hIcon = n.icons[n.status->state == kTrayCompressing ? 0 : 1];
    return d;
}

void LoadIcons(TrayNotifier& n) {
    const UINT ids[2] = {kTrayIconCompressing, kTrayIconOther};
    for (int i = 0; i < 2; ++i) {
        n.icons[i] = static_cast<HICON>(
            LoadImageA(n.module, MAKEINTRESOURCEA(ids[i]), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
        n.ownsIcon[i] = n.icons[i] != nullptr;
        if (!n.icons[i])
            n.icons[i] = LoadIconA(nullptr, MAKEINTRESOURCEA(32512)); // IDI_APPLICATION
    }
}

void FreeIcons(TrayNotifier& n) {
    for (int i = 0; i < 2; ++i)
        if (n.ownsIcon[i])
            DestroyIcon(n.icons[i]);
}

void RefreshTexts(TrayNotifier& n, bool balloon) {
    NOTIFYICONDATAA d = IconData(n, NIF_ICON | NIF_TIP | (balloon ? NIF_INFO : 0));
    d.dwInfoFlags = NIIF_INFO;
    d.uTimeout = kTrayBalloonMillis;
    char program[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    const TrayTexts t = ComposeTrayTexts(*n.status, std::string_view(program, length <= MAX_PATH ? length : 0));
    CopyText(d.szTip, sizeof d.szTip, t.tip);
    CopyText(d.szInfo, sizeof d.szInfo, t.text);
    CopyText(d.szInfoTitle, sizeof d.szInfoTitle, t.title);
    Shell_NotifyIconA(NIM_MODIFY, &d);
}

void ShowIcon(TrayNotifier& n) {
    NOTIFYICONDATAA d = IconData(n, NIF_ICON | NIF_MESSAGE);
    d.uCallbackMessage = kTrayCallback;
    Shell_NotifyIconA(NIM_ADD, &d);
    n.shown = true;
    RefreshTexts(n, false);
}

void HideIcon(TrayNotifier& n) {
    NOTIFYICONDATAA d = IconData(n, 0);
    Shell_NotifyIconA(NIM_DELETE, &d);
    n.shown = false;
}

LRESULT CALLBACK TrayWindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lp);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    auto* n = reinterpret_cast<TrayNotifier*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!n)
        return DefWindowProcA(window, message, wp, lp);
    switch (message) {
    case kTrayCallback:
        if (lp != WM_LBUTTONDOWN && lp != WM_RBUTTONDOWN)
            return 0;
        if (n->shown)
            RefreshTexts(*n, true);
        return 1;
    case kTraySetStatus:
        if (auto* next = reinterpret_cast<TrayStatus*>(lp)) {
            delete n->status;
            n->status = next;
            if (n->shown)
                RefreshTexts(*n, false);
        }
        return 0;
    case kTrayShow:
        ShowIcon(*n);
        return 0;
    case kTrayHide:
        HideIcon(*n);
        return 0;
    case kTrayBalloon:
        if (n->shown)
            RefreshTexts(*n, true);
        return 0;
    default:
        return DefWindowProcA(window, message, wp, lp);
    }
}

unsigned __stdcall TrayThread(void* arg) {
    auto* n = static_cast<TrayNotifier*>(arg);
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // the queue exists before anyone posts
    n->threadId = GetCurrentThreadId();
    LoadIcons(*n);
    const std::string name = Cat("ZEPHLANE_TRAY_WINDOW_CLASS_", std::to_string(n->id), "_",
                                 std::to_string(static_cast<unsigned long>(GetTickCount())));
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = TrayWindowProc;
    wc.hInstance = n->module;
    wc.lpszClassName = name.c_str();
    n->windowClass = RegisterClassA(&wc);
    if (n->windowClass)
        n->window = CreateWindowExA(0, name.c_str(), "TrayWindow", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, n->module, n);
    SetEvent(n->created); // the starter closes the event; not touched again here

    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0)
            break;
        if (got < 0)
            continue;
        if (!msg.hwnd && msg.message == kTrayQuit) {
            if (n->window)
                DestroyWindow(n->window);
            n->window = nullptr;
            PostQuitMessage(0);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }

    if (n->window)
        DestroyWindow(n->window);
    // a status still queued for the window now gone is freed here, once
    while (PeekMessageA(&msg, nullptr, kTraySetStatus, kTraySetStatus, PM_REMOVE))
        delete reinterpret_cast<TrayStatus*>(msg.lParam);
    if (n->windowClass)
        UnregisterClassA(MAKEINTATOM(n->windowClass), n->module);
    FreeIcons(*n);
    const HMODULE module = n->module;
    delete n->status;
    delete n;
    FreeLibraryAndExitThread(module, 0);
    return 0;
}

// Drops what a start took before its thread ran.
void Abandon(TrayNotifier* n) {
    if (n->created)
        CloseHandle(n->created);
    if (n->module)
        FreeLibrary(n->module);
    delete n->status;
    delete n;
}

void Post(TrayNotifier* n, uint32_t message) {
    if (TrayHasWindow(n))
        PostMessageA(n->window, message, 0, 0);
}

} // namespace

TrayNotifier* StartTrayNotifier() {
    auto* n = new (std::nothrow) TrayNotifier;
    if (!n)
        return nullptr;
    n->id = g_trayCount.fetch_add(1) + 1;
    n->status = new (std::nothrow) TrayStatus;
    // the code stays loaded while the thread runs, whoever unloads the driver
    if (!n->status || !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                          reinterpret_cast<LPCSTR>(&TrayThread), &n->module)) {
        n->module = nullptr;
        Abandon(n);
        return nullptr;
    }
    n->created = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!n->created) {
        Abandon(n);
        return nullptr;
    }
    const uintptr_t thread = _beginthreadex(nullptr, 0, TrayThread, n, 0, nullptr);
    if (!thread) {
        Abandon(n);
        return nullptr;
    }
    CloseHandle(reinterpret_cast<HANDLE>(thread)); // nobody waits for the thread
    WaitForSingleObject(n->created, INFINITE);
    CloseHandle(n->created);
    n->created = nullptr;
    return n;
}

bool TrayHasWindow(const TrayNotifier* n) { return n && n->window; }

void PostTrayStatus(TrayNotifier* n, const TrayStatus& status) {
    if (!TrayHasWindow(n))
        return;
    auto* copy = new (std::nothrow) TrayStatus(status);
    if (copy && !PostMessageA(n->window, kTraySetStatus, 0, reinterpret_cast<LPARAM>(copy)))
        delete copy; // not sent: still ours
}

void PostTrayShowIcon(TrayNotifier* n) { Post(n, kTrayShow); }
void PostTrayHideIcon(TrayNotifier* n) { Post(n, kTrayHide); }
void PostTrayShowBalloon(TrayNotifier* n) { Post(n, kTrayBalloon); }

void StopTrayNotifier(VfwCodecInstance& instance) {
    TrayNotifier* n = instance.tray;
    if (!n)
        return;
    instance.tray = nullptr;
    const DWORD thread = n->threadId; // n belongs to the thread once it is told to quit
    PostTrayHideIcon(n);
    PostThreadMessageA(thread, kTrayQuit, 0, 0);
}

} // namespace vfw

#else

namespace vfw {

// No notification area here: the notifier never starts and posts go nowhere.
TrayNotifier* StartTrayNotifier() { return nullptr; }
bool TrayHasWindow(const TrayNotifier*) { return false; }
void PostTrayStatus(TrayNotifier*, const TrayStatus&) {}
void PostTrayShowIcon(TrayNotifier*) {}
void PostTrayHideIcon(TrayNotifier*) {}
void PostTrayShowBalloon(TrayNotifier*) {}
void StopTrayNotifier(VfwCodecInstance& instance) { instance.tray = nullptr; }

} // namespace vfw

#endif
