// The main window's side of the preview pane: its creation, the View menu's toggle, and
// its visibility and width between the settings and the layout.
#include "ui/frmMain.h"

#include <commctrl.h>

#include "ui/CommandIds.h"
#include "ui/PreviewPane.h"

namespace tesserine::ui {

void FrmMain::CreatePreviewPane() {
    preview_ = std::make_unique<PreviewPane>();
    if (!preview_->CreatePane(Handle(), IDC_PREVIEW)) {
        preview_.reset();
        return;
    }
    preview_->SetResized([this] { ArrangeControls(); });
}

bool FrmMain::PreviewShown() const {
    return preview_ && preview_->Shown();
}

void FrmMain::ShowPreview(bool shown) {
    if (!preview_) {
        return;
    }
    preview_->SetShown(shown);
    ArrangeControls();
    PreviewFocusedRow();
    UpdateCommandStates();
}

void FrmMain::TogglePreview() {
    ShowPreview(!PreviewShown());
}

HWND FrmMain::PreviewWindow() const {
    return preview_ ? preview_->Handle() : nullptr;
}

int FrmMain::PreviewWidth() const {
    HWND pane = PreviewWindow();
    RECT r{};
    if (!PreviewShown() || !GetWindowRect(pane, &r)) {
        return 0;
    }
    return r.right - r.left;
}

void FrmMain::LoadPreview(bool shown, double widthTwips) {
    if (!preview_) {
        return;
    }
    preview_->SetRequestedWidth(widthTwips >= 1 ? TwipsToPixelsX(widthTwips) : 0);
    preview_->SetShown(shown);
}

void FrmMain::PreviewFocusedRow() {
    if (!PreviewShown()) {
        return;
    }
    const int focus = ListView_GetNextItem(lstFiles_, -1, LVNI_FOCUSED);
    if (focus < 0 || static_cast<std::size_t>(focus) >= ShownRowCount()) {
        HideComparedPreview();
        preview_->Clear();
        return;
    }
    const archive::LGPEntry& row = Rows()[RowAt(static_cast<std::size_t>(focus))];
    if (PreviewComparedRow(row)) {
        return;
    }
    // A row whose bytes wait in a file of their own has none in the archive to show.
    if (PendingBytes(row)) {
        preview_->Clear();
        return;
    }
    preview_->ShowEntry(session_.ArchivePath(), row);
}

double FrmMain::StoredPreviewWidth() const {
    if (!preview_ || preview_->RequestedWidth() <= 0) {
        return 0;
    }
    return PixelsToTwipsX(preview_->RequestedWidth());
}

} // namespace tesserine::ui
