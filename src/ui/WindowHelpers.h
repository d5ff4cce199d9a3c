// Small readers and makers shared by the program's windows: a window's text, a status
// bar part's text, an address bar entry's text, a window's dots per inch, a child control.
#pragma once

#include <windows.h>

#include <string>

namespace tesserine::ui {

// The whole text of a window or control, however long.
std::wstring WindowText(HWND window);
// The text of one part of a status bar.
std::wstring StatusBarText(HWND statusBar, int part);
// The text of entry `index` of an image combo box; empty when there is none.
std::wstring ComboExItemText(HWND box, int index);

// The window's dots per inch where the system tells it per window (per-monitor aware),
// else the screen's; 96 when neither answers.
int WindowDpi(HWND window);

// Puts `text` on the clipboard as Unicode text; false when the clipboard would not take it.
bool PutOnClipboard(HWND owner, const std::wstring& text);

// A child control of `parent` at a place in pixels.
HWND CreateChild(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style,
                 const RECT& place, int id, DWORD exStyle = 0);

} // namespace tesserine::ui
