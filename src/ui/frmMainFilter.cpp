// The filter bar's part of the main window: showing and hiding it, its text applied to the
// list, its keys.
#include "ui/frmMain.h"

#include <commctrl.h>

#include "ui/WindowHelpers.h"

namespace tesserine::ui {

void FrmMain::ShowFilterBar() {
    if (!filter_.Box()) {
        return;
    }
    if (!filter_.Shown()) {
        filter_.Show(true);
        ArrangeControls();
    }
    SetFocus(filter_.Box());
    SendMessageW(filter_.Box(), EM_SETSEL, 0, -1);
}

void FrmMain::HideFilterBar() {
    if (!filter_.Shown()) {
        return;
    }
    SetFilterText(L"");
    filter_.Show(false);
    ArrangeControls();
    FocusFileList();
}

void FrmMain::SetFilterText(const std::wstring& text) {
    // The box's change notice applies it.
    filter_.SetText(text);
}

void FrmMain::ApplyFilter() {
    if (!lstFiles_) {
        return;
    }
    const bool wasActive = filter_.Narrowed();
    // No command's state depends on the shown rows: a keystroke leaves menus and buttons
    // alone.
    ChangeShownRows([this] { filter_.Apply(Rows()); }, false, true);
    if (filter_.Narrowed()) {
        SetPanelText(statusBar_, 0, FilterStatusText(ShownRowCount(), Rows().size()));
    } else if (wasActive) {
        SetPanelText(statusBar_, 0, summary_);
    }
}

bool FrmMain::FilterEscape(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || !filter_.Box()) {
        return false;
    }
    if (msg.hwnd == filter_.Box()) {
        if (!filter_.Text().empty()) {
            SetFilterText(L"");
        } else {
            HideFilterBar();
        }
        return true;
    }
    if (msg.hwnd == lstFiles_ && filter_.Active()) {
        SetFilterText(L"");
        return true;
    }
    return false;
}

bool FrmMain::FilterShortcut(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || (msg.hwnd != Handle() && !IsChild(Handle(), msg.hwnd))) {
        return false;
    }
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    if ((msg.wParam == 'F' && control && !shift && !alt) ||
        (msg.wParam == VK_F3 && !control && !shift && !alt)) {
        ShowFilterBar();
        return true;
    }
    return false;
}

} // namespace tesserine::ui
