#pragma once
// Drives modal dialogs of the driver from a second thread, as a user would,
// and reads their controls back; takes screenshots of windows.
#include <windows.h>

#include <functional>
#include <string>

namespace zltest {

// The folder screenshots go to (empty: none are taken).
extern std::string g_shots;

// Runs modal() on this thread while script() drives it from another; the
// script's dialogs are cancelled if it leaves them open.
void WithRobot(const std::function<void()>& modal, const std::function<void()>& script);

HWND WaitDialog(const char* title, DWORD ms = 10000);
bool WaitClosed(HWND w, DWORD ms = 10000);
void Shot(HWND w, const std::string& name);

bool Checked(HWND dlg, int id);
bool Enabled(HWND dlg, int id);
bool Visible(HWND dlg, int id);
std::string Text(HWND dlg, int id);
std::string Title(HWND w);
// a checkbox or a button that does not open a dialog
void Click(HWND dlg, int id);
// a button that opens or ends a dialog: posted, so the robot is not blocked
void Press(HWND dlg, int id);
int ComboCount(HWND dlg, int id);
int ComboSelection(HWND dlg, int id);
std::string ComboText(HWND dlg, int id, int index);
// selects an item as the user would, with the change notification
void ComboSelect(HWND dlg, int id, int index);
void SetEditInt(HWND dlg, int id, unsigned v);

} // namespace zltest
