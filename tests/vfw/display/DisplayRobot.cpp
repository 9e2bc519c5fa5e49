/*
 * Runs a modal dialog on the calling thread and a script on a second one, because the modal call
 * blocks until the dialog ends. The script polls for a dialog by title, passes its window handle
 * to the helpers that read or change controls, and can poll again until the window is gone. Reads
 * and plain clicks are sent and wait for an answer, while buttons that open or end dialogs are
 * posted. Screenshots depend on the one shared setting, the folder name.
 */
#include "DisplayRobot.h"
#include "WindowShot.h"

#include <cstdio>
#include <thread>
#include <vector>

namespace zltest {

std::string g_shots;

namespace {

struct Found {
    const char* title;
    HWND hwnd;
};

// "#32770" is the window class of standard dialogs. The title must match in full, and FALSE ends
// the enumeration at the first match.
BOOL CALLBACK FindDialog(HWND w, LPARAM l) {
    auto* f = reinterpret_cast<Found*>(l);
    char cls[64] = {}, title[256] = {};
    GetClassNameA(w, cls, sizeof cls);
    GetWindowTextA(w, title, sizeof title);
    if (std::string(cls) == "#32770" && std::string(title) == f->title && IsWindowVisible(w)) {
        f->hwnd = w;
        return FALSE;
    }
    return TRUE;
}

// Leaves out dialogs of the calling thread but takes in those of other processes, so WithRobot
// still has to compare thread ids.
BOOL CALLBACK CollectDialogs(HWND w, LPARAM l) {
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::string(cls) == "#32770" && GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId())
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
    return TRUE;
}

} // namespace

HWND WaitDialog(const char* title, DWORD ms) {
    // Only the sleeps are counted: 10000 ms means up to 500 looks, and 0 ms means none.
    for (DWORD waited = 0; waited < ms; waited += 20) {
        Found f{title, nullptr};
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&f));
        if (f.hwnd) {
            Sleep(100); // let it paint
            return f.hwnd;
        }
        Sleep(20);
    }
    return nullptr;
}

bool WaitClosed(HWND w, DWORD ms) {
    for (DWORD waited = 0; waited < ms; waited += 20) {
        if (!IsWindow(w))
            return true;
        Sleep(20);
    }
    return false;
}

// The lambda holds references to the arguments and to self, which stay valid because the robot is
// joined before the return.
void WithRobot(const std::function<void()>& modal, const std::function<void()>& script) {
    const DWORD self = GetCurrentThreadId();
    std::thread robot([&] {
        script();
        // anything the script left open is cancelled, innermost first
        for (int round = 0; round < 20; ++round) {
            // Posted cancels take effect later, so each round lists the windows anew; 20 rounds of
            // 100 ms give about two seconds.
            std::vector<HWND> open;
            EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&open));
            bool any = false;
            for (HWND w : open)
                if (GetWindowThreadProcessId(w, nullptr) == self) {
                    PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                    any = true;
                }
            if (!any)
                break;
            Sleep(100);
        }
    });
    modal();
    robot.join();
}

void Shot(HWND w, const std::string& name) {
    if (g_shots.empty() || !w)
        return;
    // SaveWindowBmp copies from the screen, so the window has to be painted there first.
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    Sleep(200);
    SaveWindowBmp(w, g_shots + "\\" + name + ".bmp");
}

bool Checked(HWND dlg, int id) { return SendDlgItemMessageA(dlg, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; }
bool Visible(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != 0; }

std::string Text(HWND dlg, int id) {
    char t[512] = {};
    GetDlgItemTextA(dlg, id, t, sizeof t);
    return t;
}

std::string Title(HWND w) {
    char t[512] = {};
    GetWindowTextA(w, t, sizeof t);
    return t;
}

void Click(HWND dlg, int id) { SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0); }

void Press(HWND dlg, int id) {
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

int ComboCount(HWND dlg, int id) { return int(SendDlgItemMessageA(dlg, id, CB_GETCOUNT, 0, 0)); }
int ComboSelection(HWND dlg, int id) { return int(SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0)); }

// CB_GETLBTEXT takes no buffer size, so the length is asked first: 511 characters fit with the
// terminator, 512 give "<long>". A bad index yields CB_ERR, which passes the check, and the text
// stays empty.
std::string ComboText(HWND dlg, int id, int index) {
    char t[512] = {};
    if (SendDlgItemMessageA(dlg, id, CB_GETLBTEXTLEN, WPARAM(index), 0) >= LRESULT(sizeof t))
        return "<long>";
    SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(t));
    return t;
}

void ComboSelect(HWND dlg, int id, int index) {
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, WPARAM(index), 0);
    // CB_SETCURSEL alone sends no CBN_SELCHANGE, so the dialog would not react to the new
    // selection.
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

void SetEditInt(HWND dlg, int id, unsigned v) { SetDlgItemInt(dlg, id, v, FALSE); }

} // namespace zltest
