// The main window's gestures: the context menus of the toolbar and the rebar, the list's
// double-click, Enter and file drop, the file list's context menu, and the toolbar's
// customize dialog.
#include "ui/frmMain.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>

#include "ui/frmMainTables.h"

namespace tesserine::ui {

namespace {

enum HookId : UINT_PTR { kToolbarHook = 1, kCoolBarHook, kListHook };

void CopyTip(const wchar_t* tip, wchar_t* buffer, int capacity) {
    if (!tip || !buffer || capacity <= 0) {
        return;
    }
    std::size_t n = std::min<std::size_t>(std::wcslen(tip), static_cast<std::size_t>(capacity - 1));
    std::wmemcpy(buffer, tip, n);
    buffer[n] = L'\0';
}

void CopyTip(const wchar_t* tip, char* buffer, int capacity) {
    if (!tip || !buffer || capacity <= 0) {
        return;
    }
    int n = WideCharToMultiByte(CP_ACP, 0, tip, -1, buffer, capacity, nullptr, nullptr);
    if (n == 0) {
        buffer[0] = '\0';
    }
    buffer[capacity - 1] = '\0';
}

// The buttons the customize dialog offers, separators aside, in table order.
const ToolbarEntry* OfferedButton(int index) {
    int seen = 0;
    for (const ToolbarEntry& entry : kToolbar) {
        if (entry.id != 0 && seen++ == index) {
            return &entry;
        }
    }
    return nullptr;
}

template <typename Notice> bool AnswerButtonInfo(Notice* notice) {
    const ToolbarEntry* entry = OfferedButton(notice->iItem);
    if (!entry) {
        return false;
    }
    notice->tbButton = ToolbarButton(*entry);
    CopyTip(entry->tip, notice->pszText, notice->cchText);
    return true;
}

int PositionOf(HMENU menu, UINT id) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE;
        if (GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) && info.wID == id &&
            !(info.fType & MFT_SEPARATOR)) {
            return i;
        }
    }
    return -1;
}

bool IsSeparatorAt(HMENU menu, int position) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    return position >= 0 && GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info) &&
           (info.fType & MFT_SEPARATOR);
}

} // namespace

void FrmMain::InstallGestureHooks() {
    auto self = reinterpret_cast<DWORD_PTR>(this);
    SetWindowSubclass(toolbar_, &FrmMain::GestureProc, kToolbarHook, self);
    SetWindowSubclass(coolBar_, &FrmMain::GestureProc, kCoolBarHook, self);
    SetWindowSubclass(lstFiles_, &FrmMain::GestureProc, kListHook, self);
}

LRESULT CALLBACK FrmMain::GestureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR self) {
    auto* form = reinterpret_cast<FrmMain*>(self);
    switch (message) {
    case WM_RBUTTONUP:
        if (id == kToolbarHook || id == kCoolBarHook) {
            // The control first finishes its own handling of the click.
            LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hwnd, &at);
            form->ShowToolbarsPopup(at, id == kCoolBarHook);
            return result;
        }
        break;
    case WM_DROPFILES:
        if (id == kListHook) {
            auto drop = reinterpret_cast<HDROP>(wParam);
            form->OpenDroppedFiles(drop);
            DragFinish(drop);
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        // Over the preview pane the wheel is the pane's, wherever the keyboard is.
        if (id == kListHook && form->PreviewShown()) {
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (WindowFromPoint(at) == form->PreviewWindow()) {
                return SendMessageW(form->PreviewWindow(), message, wParam, lParam);
            }
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, &FrmMain::GestureProc, id);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void FrmMain::ShowToolbarsPopup(POINT screen, bool reduced) {
    HMENU menu = mnuToolbars_;
    if (!menu) {
        return;
    }
    bool removedCustomize = false;
    bool removedSeparator = false;
    if (reduced) {
        int customize = PositionOf(menu, IDM_CUSTOMIZE);
        if (customize >= 0) {
            removedCustomize = RemoveMenu(menu, static_cast<UINT>(customize), MF_BYPOSITION);
            if (IsSeparatorAt(menu, customize - 1)) {
                removedSeparator =
                    RemoveMenu(menu, static_cast<UINT>(customize - 1), MF_BYPOSITION);
            }
        }
    }
    SetForegroundWindow(Handle());
    UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                         screen.x, screen.y, Handle(), nullptr));
    PostMessageW(Handle(), WM_NULL, 0, 0);
    // Both come back whether or not an entry was chosen.
    if (removedSeparator) {
        AppendMenuW(menu, MF_SEPARATOR, IDM_TOOLBARS_SEP1, nullptr);
    }
    if (removedCustomize) {
        AppendMenuW(menu, MF_STRING, IDM_CUSTOMIZE, MenuCaptionOf(IDM_CUSTOMIZE));
    }
    if (chosen) {
        RunCommand(static_cast<WORD>(chosen));
    }
}

void FrmMain::ShowListMenu(POINT screen) {
    if (screen.x == -1 && screen.y == -1) {
        // From the keyboard: under the focused row, or the list's corner.
        RECT row{};
        int focus = ListView_GetNextItem(lstFiles_, -1, LVNI_FOCUSED);
        if (focus < 0 || !ListView_GetItemRect(lstFiles_, focus, &row, LVIR_LABEL)) {
            row = RECT{};
        }
        screen = POINT{row.left, row.bottom};
        ClientToScreen(lstFiles_, &screen);
    }
    UniqueMenu popup(CreatePopupMenu());
    HMENU menu = popup.get();
    if (!menu) {
        return;
    }
    const bool anySelected = ListView_GetSelectedCount(lstFiles_) > 0;
    for (const ContextEntry& entry : kListMenu) {
        if (!entry.caption) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const CommandFlags state = CommandState(entry.id);
        const bool enabled = state.enabled && state.allowed && (!state.onSelection || anySelected);
        AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), entry.id, entry.caption);
    }
    SetMenuDefaultItem(menu, IDM_VIEW, FALSE);
    SetForegroundWindow(Handle());
    UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                         screen.x, screen.y, Handle(), nullptr));
    PostMessageW(Handle(), WM_NULL, 0, 0);
    popup.reset();
    if (chosen) {
        RunCommand(static_cast<WORD>(chosen));
    }
}

void FrmMain::OpenDroppedFiles(HDROP drop) {
    if (!drop || ExtractRunning() || DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 0) {
        return;
    }
    // With an archive listed, files that hold no archive become pending changes of it.
    if (CanEdit() && AddDroppedFiles(drop)) {
        return;
    }
    UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    if (length == 0) {
        return;
    }
    std::wstring path(length + 1, L'\0');
    path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
    if (path.empty()) {
        return;
    }
    ListLGP(path);
    // Also after a failed listing: the caption then names the file that failed.
    ShowArchiveCaption();
}

bool FrmMain::OnCommandNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom == lstFiles_ && lstFiles_) {
        if (header->code == NM_DBLCLK || header->code == NM_RETURN) {
            RunCommand(IDM_VIEW);
            result = 0;
            return true;
        }
        return false;
    }
    if (header->hwndFrom == toolbar_ && toolbar_) {
        return OnCustomizeNotify(header, result);
    }
    if (header->hwndFrom == cmbRecent_ && cmbRecent_) {
        return OnRecentNotify(header, result);
    }
    return false;
}

bool FrmMain::OnCustomizeNotify(NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
        result = TRUE;
        return true;
    case TBN_INITCUSTOMIZE:
        result = TBNRF_HIDEHELP;
        return true;
    case TBN_GETBUTTONINFOW:
        result = AnswerButtonInfo(reinterpret_cast<NMTOOLBARW*>(header));
        return true;
    case TBN_GETBUTTONINFOA:
        result = AnswerButtonInfo(reinterpret_cast<NMTOOLBARA*>(header));
        return true;
    case TBN_GETINFOTIPW: {
        auto* tip = reinterpret_cast<NMTBGETINFOTIPW*>(header);
        CopyTip(ToolTipOf(static_cast<WORD>(tip->iItem)), tip->pszText, tip->cchTextMax);
        result = 0;
        return true;
    }
    case TBN_GETINFOTIPA: {
        auto* tip = reinterpret_cast<NMTBGETINFOTIPA*>(header);
        CopyTip(ToolTipOf(static_cast<WORD>(tip->iItem)), tip->pszText, tip->cchTextMax);
        result = 0;
        return true;
    }
    case TBN_RESET: {
        // Back to the six positions every start shows.
        while (SendMessageW(toolbar_, TB_BUTTONCOUNT, 0, 0) > 0) {
            SendMessageW(toolbar_, TB_DELETEBUTTON, 0, 0);
        }
        for (const ToolbarEntry& entry : kToolbar) {
            TBBUTTON b = ToolbarButton(entry);
            SendMessageW(toolbar_, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
        }
        UpdateCommandStates();
        result = 0;
        return true;
    }
    case TBN_BEGINADJUST:
    case TBN_ENDADJUST:
    case TBN_TOOLBARCHANGE:
        result = 0;
        return true;
    default:
        return false;
    }
}

} // namespace tesserine::ui
