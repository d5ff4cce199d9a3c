// Small readers and makers shared by the program's windows: a window's text, a status
// bar part's text, a list view's selected rows, an address bar entry's text, a window's dots per
// inch, a child control.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "settings/Settings.h"

namespace tesserine::ui {

// The whole text of a window or control, however long.
std::wstring WindowText(HWND window);
// The text of one part of a status bar.
std::wstring StatusBarText(HWND statusBar, int part);
void SetPanelText(HWND statusBar, int part, const std::wstring& text);

// The positions of a list view's selected rows, top to bottom.
std::vector<std::size_t> SelectedRows(HWND list);
// Calls `visit` with the position of each selected row, top to bottom.
void ForEachSelectedRow(HWND list, const std::function<void(int row)>& visit);
// The text of entry `index` of an image combo box; empty when there is none.
std::wstring ComboExItemText(HWND box, int index);

// The window's dots per inch where the system tells it per window (per-monitor aware),
// else the screen's; 96 when neither answers. The program's one reader of dots per inch.
int WindowDpi(HWND window);
// The primary screen in twips at the screen's dots per inch.
settings::ScreenSize PrimaryScreenSize();

// Puts `text` on the clipboard as Unicode text; false when the clipboard would not take it.
bool PutOnClipboard(HWND owner, const std::wstring& text);

// A child control of `parent` at a place in pixels.
HWND CreateChild(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style,
                 const RECT& place, int id, DWORD exStyle = 0);

} // namespace tesserine::ui
