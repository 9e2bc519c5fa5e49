#include "DisplayRobot.h"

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

BOOL CALLBACK CollectDialogs(HWND w, LPARAM l) {
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::string(cls) == "#32770" && GetWindowThreadProcessId(w, nullptr) != GetCurrentThreadId())
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(w);
    return TRUE;
}

} // namespace

HWND WaitDialog(const char* title, DWORD ms) {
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

void WithRobot(const std::function<void()>& modal, const std::function<void()>& script) {
    const DWORD self = GetCurrentThreadId();
    std::thread robot([&] {
        script();
        // anything the script left open is cancelled, innermost first
        for (int round = 0; round < 20; ++round) {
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
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    Sleep(200);
    RECT r;
    GetWindowRect(w, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD stride = DWORD((width * 3 + 3) & ~3), size = stride * DWORD(height);
    BITMAPFILEHEADER fh{0x4D42, DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size), 0, 0,
                        DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
    if (FILE* f = std::fopen((g_shots + "\\" + name + ".bmp").c_str(), "wb")) {
        std::fwrite(&fh, sizeof fh, 1, f);
        std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
        std::fwrite(bits, 1, size, f);
        std::fclose(f);
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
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

std::string ComboText(HWND dlg, int id, int index) {
    char t[512] = {};
    if (SendDlgItemMessageA(dlg, id, CB_GETLBTEXTLEN, WPARAM(index), 0) >= LRESULT(sizeof t))
        return "<long>";
    SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(t));
    return t;
}

void ComboSelect(HWND dlg, int id, int index) {
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

void SetEditInt(HWND dlg, int id, unsigned v) { SetDlgItemInt(dlg, id, v, FALSE); }

} // namespace zltest
