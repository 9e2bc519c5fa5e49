/*
 * Runs a notification area icon on a thread of its own, so it does not depend on the host program
 * pumping messages. Starting creates the thread and waits until its hidden window exists; after
 * that the caller only posts messages, and the tray thread alone touches the icon and the current
 * status. Stopping detaches the notifier from its instance, posts a quit message and waits for the
 * thread, which frees the notifier itself. Without Windows the same functions exist but do nothing
 * beyond bookkeeping.
 */
#include "TrayNotifier.h"

#include <atomic>

#include "VfwCodecInstance.h"

#if defined(_WIN32)
#include <windows.h>
#include <process.h>
#include <shellapi.h>

#include <cstddef>
#include <cstring>

#include "TrayText.h"
#endif

namespace vfw {

namespace {
// Counts start attempts and is never lowered, so the value after the increment serves as the
// notifier's id.
std::atomic<uint32_t> g_notifiers{0};
// When set, the hook receives the shell calls in place of the shell.
std::atomic<TrayShellHook> g_hook{nullptr};
// Makes StartTrayNotifier act as if creating the event or the thread had failed.
std::atomic<TrayStartFault> g_fault{TrayStartFault::None};
std::atomic<uint32_t> g_running{0};
} // namespace

void SetTrayShellHook(TrayShellHook hook) { g_hook = hook; }
void SetTrayStartFault(TrayStartFault fault) { g_fault = fault; }
uint32_t TrayNotifierCount() { return g_notifiers.load(); }
uint32_t TrayThreadsRunning() { return g_running.load(); }

#if defined(_WIN32)

// Private messages. kQuit is posted to the thread and has no window; kCallback comes from the
// shell; the others are posted to the tray window.
constexpr UINT kCallback = WM_USER + 10, kQuit = WM_USER + 11, kStatus = WM_USER + 12, kShow = WM_USER + 13,
               kHide = WM_USER + 14, kBalloon = WM_USER + 15;
constexpr UINT kIconId = 100;
constexpr int kIconCompressing = 10, kIconOther = 11;

// Filled partly by the starter and partly by the thread before it signals created. From then on
// status and shown belong to the thread, which also deletes the object, so nobody may use the
// pointer once kQuit has been posted.
struct TrayNotifier {
    uint32_t id = 0;
    HMODULE module = nullptr;
    DWORD threadId = 0;
    HANDLE thread = nullptr; // the starter's: joined by StopTrayNotifier
    HANDLE created = nullptr;
    ATOM atom = 0;
    HWND window = nullptr;
    TrayStatus* status = nullptr;
    bool shown = false;
    std::string className;
};

namespace {

const char* Bits() { return sizeof(void*) == 8 ? "(64 bit)" : "(32 bit)"; }

std::string ProgramPath() {
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n < MAX_PATH ? n : MAX_PATH);
}

template <size_t N>
void CopyField(char (&out)[N], const std::string& text) {
    // Cuts the text to fit and always terminates it: a field of 64 takes at most 63 characters, so
    // a title of 70 loses its last 7.
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// the structure's size up to and including guidItem
constexpr DWORD kNotifyDataSize = DWORD(offsetof(NOTIFYICONDATAA, guidItem) + sizeof(GUID));

void Shell(TrayNotifier& n, DWORD message, NOTIFYICONDATAA& nid, int icon, const TrayTexts* texts) {
    if (TrayShellHook hook = g_hook.load()) {
        TrayShellCall call;
        call.message = message;
        call.flags = nid.uFlags;
        call.id = nid.uID;
        call.callbackMessage = nid.uCallbackMessage;
        call.icon = icon;
        call.timeout = nid.uTimeout;
        call.infoFlags = nid.dwInfoFlags;
        call.window = reinterpret_cast<uintptr_t>(nid.hWnd);
        // texts only tells whether the text fields are filled. The strings are taken from nid, so
        // the hook sees them after cutting, just as the shell would.
        if (texts) {
            call.tip = nid.szTip;
            if (nid.uFlags & NIF_INFO) {
                call.title = nid.szInfoTitle;
                call.text = nid.szInfo;
            }
        }
        hook(call);
        return;
    }
    (void)n;
    Shell_NotifyIconA(message, &nid); // shell errors are ignored
}

int IconFor(const TrayNotifier& n) {
    return n.status && n.status->state == kTrayCompressing ? kIconCompressing : kIconOther;
}

HICON LoadTrayIcon(const TrayNotifier& n, int id) {
    // LR_SHARED lets the system own and reuse the icon, so repeated refreshes need no DestroyIcon.
    return static_cast<HICON>(LoadImageA(n.module, MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, LR_SHARED));
}

NOTIFYICONDATAA BaseData(const TrayNotifier& n) {
    NOTIFYICONDATAA nid{};
    nid.cbSize = kNotifyDataSize;
    nid.hWnd = n.window;
    nid.uID = kIconId;
    return nid;
}

void Refresh(TrayNotifier& n, bool balloon) {
    // Stands in when the notifier holds no status, so there is always something to compose texts
    // from.
    const TrayStatus idle;
    const TrayTexts t = ComposeTrayTexts(n.status ? *n.status : idle, ProgramPath(), Bits());
    NOTIFYICONDATAA nid = BaseData(n);
    // The balloon texts are filled in either way, but take effect only with NIF_INFO.
    nid.uFlags = NIF_ICON | NIF_TIP | (balloon ? NIF_INFO : 0);
    const int icon = IconFor(n);
    nid.hIcon = LoadTrayIcon(n, icon);
    nid.dwInfoFlags = NIIF_INFO;
    nid.uTimeout = 15000;
    CopyField(nid.szTip, t.tip);
    CopyField(nid.szInfoTitle, t.title);
    CopyField(nid.szInfo, t.text);
    Shell(n, NIM_MODIFY, nid, icon, &t);
}

void Show(TrayNotifier& n) {
    NOTIFYICONDATAA nid = BaseData(n);
    nid.uFlags = NIF_ICON | NIF_MESSAGE;
    nid.uCallbackMessage = kCallback;
    const int icon = IconFor(n);
    nid.hIcon = LoadTrayIcon(n, icon);
    // The icon is added without a tip; the Refresh that follows supplies it. That call modifies an
    // existing icon, so it has to come second.
    Shell(n, NIM_ADD, nid, icon, nullptr);
    n.shown = true;
    Refresh(n, false);
}

void Hide(TrayNotifier& n) {
    NOTIFYICONDATAA nid = BaseData(n);
    Shell(n, NIM_DELETE, nid, 0, nullptr);
    n.shown = false;
}

// Runs on the tray thread. The notifier's pointer is stored at WM_CREATE; earlier messages, such
// as WM_NCCREATE, find none and must reach DefWindowProcA or the window would not be created.
LRESULT CALLBACK TrayWindowProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_CREATE) {
        SetWindowLongPtrA(w, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
        return 0;
    }
    auto* n = reinterpret_cast<TrayNotifier*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (n) {
        switch (message) {
        case kCallback:
            // For the shell's callback, lp carries the mouse message. Pressing either button
            // brings up the balloon.
            if (lp == WM_LBUTTONDOWN || lp == WM_RBUTTONDOWN) {
                if (n->shown)
                    Refresh(*n, true);
                return 1;
            }
            return 0;
        case kStatus:
            delete n->status; // the receiver owns what it is sent
            n->status = reinterpret_cast<TrayStatus*>(lp);
            if (n->shown)
                Refresh(*n, false);
            return 0;
        case kShow:
            Show(*n);
            return 0;
        case kHide:
            Hide(*n);
            return 0;
        case kBalloon:
            if (n->shown)
                Refresh(*n, true);
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcA(w, message, wp, lp);
}

void DestroyTrayWindow(TrayNotifier& n) {
    // Makes a second call harmless: on a normal stop this runs for kQuit and again after the loop.
    if (!n.window)
        return;
    if (n.shown)
        Hide(n);
    // statuses still queued for the window would be lost with it
    MSG m;
    while (PeekMessageA(&m, n.window, kStatus, kStatus, PM_REMOVE))
        delete reinterpret_cast<TrayStatus*>(m.lParam);
    DestroyWindow(n.window);
    n.window = nullptr;
}

unsigned __stdcall TrayThread(void* p) {
    auto* n = static_cast<TrayNotifier*>(p);
    ++g_running;
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // the queue exists before anyone posts
    n->threadId = GetCurrentThreadId();
    n->className = TrayWindowClassName(n->id, GetTickCount());
    WNDCLASSA wc{};
    wc.lpfnWndProc = TrayWindowProc;
    wc.hInstance = n->module;
    wc.lpszClassName = n->className.c_str();
    n->atom = RegisterClassA(&wc);
    if (n->atom)
        n->window = CreateWindowExA(0, n->className.c_str(), "TrayWindow", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    n->module, n);
    // Signalled even if the class or window could not be made, since the starter waits without
    // limit. The notifier then has no window and the posting functions do nothing.
    SetEvent(n->created);

    for (;;) {
        const BOOL r = GetMessageA(&msg, nullptr, 0, 0);
        if (r == 0)
            break;
        if (r < 0)
            continue;
        // A thread message has no window, so DispatchMessageA would not deliver it to the window
        // procedure. The window is destroyed here, and PostQuitMessage makes the next GetMessageA
        // end the loop.
        if (!msg.hwnd && msg.message == kQuit) {
            DestroyTrayWindow(*n);
            PostQuitMessage(0);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DestroyTrayWindow(*n);
    if (n->atom)
        UnregisterClassA(n->className.c_str(), n->module);
    // Copied out because the notifier is deleted before the module is released.
    const HMODULE module = n->module;
    delete n->status;
    delete n;
    --g_running;
    // Releasing and exiting in one call matters: after a plain FreeLibrary this code might be
    // unmapped before it could return. The call does not come back.
    FreeLibraryAndExitThread(module, 0); // drops the reference taken at start
    return 0;
}

} // namespace

TrayNotifier* StartTrayNotifier() {
    auto* n = new TrayNotifier;
    n->id = ++g_notifiers;
    n->status = new TrayStatus;
    // keep the code loaded while the thread runs, even past the driver's last close
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&TrayThread),
                            &n->module)) {
        delete n->status;
        delete n;
        return nullptr;
    }
    const TrayStartFault fault = g_fault.load();
    // A null event takes the same path as a failed thread start below.
    n->created = fault == TrayStartFault::Event ? nullptr : CreateEventA(nullptr, TRUE, FALSE, nullptr);
    uintptr_t thread = 0;
    if (n->created && fault != TrayStartFault::Thread)
        thread = _beginthreadex(nullptr, 0, TrayThread, n, 0, nullptr);
    if (!thread) {
        // no thread to wait for: give everything back and go on without a notifier
        if (n->created)
            CloseHandle(n->created);
        // Without a thread nobody else would release the module reference, so it is given back
        // here.
        FreeLibrary(n->module);
        delete n->status;
        delete n;
        return nullptr;
    }
    // Makes window and threadId valid before the notifier is returned. The thread does not use the
    // event again, so it can be closed.
    WaitForSingleObject(n->created, INFINITE);
    CloseHandle(n->created);
    n->created = nullptr;
    n->thread = reinterpret_cast<HANDLE>(thread);
    return n;
}

bool TrayHasWindow(const TrayNotifier* n) { return n && n->window; }
uintptr_t TrayWindowHandle(const TrayNotifier* n) { return n ? reinterpret_cast<uintptr_t>(n->window) : 0; }

void PostTrayStatus(TrayNotifier* n, const TrayStatus& status) {
    if (!TrayHasWindow(n))
        return;
    // The window receives a copy of its own, so the caller's status may change or vanish at once.
    // A posted copy is deleted by the tray thread.
    auto* copy = new TrayStatus(status);
    if (!PostMessageA(n->window, kStatus, 0, reinterpret_cast<LPARAM>(copy)))
        delete copy; // not sent: still ours
}

void PostTrayShowIcon(TrayNotifier* n) {
    if (TrayHasWindow(n))
        PostMessageA(n->window, kShow, 0, 0);
}
void PostTrayHideIcon(TrayNotifier* n) {
    if (TrayHasWindow(n))
        PostMessageA(n->window, kHide, 0, 0);
}
void PostTrayShowBalloon(TrayNotifier* n) {
    if (TrayHasWindow(n))
        PostMessageA(n->window, kBalloon, 0, 0);
}

void StopTrayNotifier(VfwCodecInstance& instance) {
    TrayNotifier* n = instance.tray;
    if (!n)
        return;
    instance.tray = nullptr;
    PostTrayHideIcon(n);
    // The notifier frees itself once it has read this. Its thread is waited
    // for, so that none still ends (and perhaps unloads the driver) while the
    // application goes on, opening the driver again, say.
    const HANDLE thread = n->thread;
    // The notifier may be gone as soon as this succeeds, hence the handle copied beforehand. If
    // posting fails the thread gets no request to end, and waiting would hang.
    if (PostThreadMessageA(n->threadId, kQuit, 0, 0))
        WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

#else

// Without Windows there is no notification area: no notifier ever starts.
TrayNotifier* StartTrayNotifier() {
    // Attempts are counted here as well, though none succeeds.
    ++g_notifiers;
    return nullptr;
}
bool TrayHasWindow(const TrayNotifier*) { return false; }
uintptr_t TrayWindowHandle(const TrayNotifier*) { return 0; }
void PostTrayStatus(TrayNotifier*, const TrayStatus&) {}
void PostTrayShowIcon(TrayNotifier*) {}
void PostTrayHideIcon(TrayNotifier*) {}
void PostTrayShowBalloon(TrayNotifier*) {}
void StopTrayNotifier(VfwCodecInstance& instance) { instance.tray = nullptr; }

#endif

} // namespace vfw
