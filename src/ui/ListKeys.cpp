#include "ui/ListKeys.h"

#include <commctrl.h>

namespace tesserine::ui {

namespace {

constexpr UINT_PTR kQuickKeys = 0x5121;

bool MovesFocus(WPARAM key) {
    switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
        return true;
    default:
        return false;
    }
}

bool Held(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

LRESULT CALLBACK QuickKeysProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) {
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(list, &QuickKeysProc, kQuickKeys);
    }
    // Shift and Ctrl extend or keep the selection: the list's own way then.
    if (message != WM_KEYDOWN || !MovesFocus(wParam) || Held(VK_SHIFT) || Held(VK_CONTROL) ||
        ListView_GetSelectedCount(list) != 1) {
        return DefSubclassProc(list, message, wParam, lParam);
    }
    const int focus = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    if (focus < 0 || !(ListView_GetItemState(list, focus, LVIS_SELECTED) & LVIS_SELECTED)) {
        return DefSubclassProc(list, message, wParam, lParam);
    }
    ListView_SetItemState(list, focus, 0, LVIS_SELECTED);
    const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
    // A key that moved nothing (the first row's Up) leaves the row as it was.
    if (IsWindow(list) && ListView_GetSelectedCount(list) == 0 &&
        ListView_GetNextItem(list, -1, LVNI_FOCUSED) == focus) {
        ListView_SetItemState(list, focus, LVIS_SELECTED, LVIS_SELECTED);
    }
    return result;
}

} // namespace

void KeepArrowKeysQuick(HWND list) {
    SetWindowSubclass(list, &QuickKeysProc, kQuickKeys, 0);
}

} // namespace tesserine::ui
