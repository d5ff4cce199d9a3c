// The main window's side of the preview pane: its creation, the View menu's toggle, its
// visibility and width between the settings and the layout, and the picture commands of
// the list's and the pane's menus (Save as PNG, Copy Image) on the focused row.
#include "ui/frmMain.h"

#include <commctrl.h>

#include <iterator>

#include "formats/Texture.h"
#include "platform/Prompts.h"
#include "settings/WindowSettings.h"
#include "ui/CommandIds.h"
#include "ui/PreviewClipboard.h"
#include "ui/PreviewPane.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace {

constexpr wchar_t kPngFilter[] = L"PNG Images (*.png)\0*.png\0All Files (*.*)\0*.*\0";

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int n = static_cast<int>(utf8.size());
    std::wstring wide(utf8.size(), L'\0');
    const int made = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, wide.data(), n);
    wide.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
    return wide;
}

// The entry's name as the dialog proposes it: what the name box would take for a folder or
// a pattern becomes "_".
std::wstring ProposedName(std::wstring name) {
    for (wchar_t& c : name) {
        if (c < 0x20 || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) {
            c = L'_';
        }
    }
    return name;
}

} // namespace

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

bool FrmMain::FocusedPicture(archive::LGPEntry& row, std::uint32_t& palette) const {
    palette = 0;
    const int focus = lstFiles_ ? ListView_GetNextItem(lstFiles_, -1, LVNI_FOCUSED) : -1;
    if (focus < 0 || static_cast<std::size_t>(focus) >= ShownRowCount()) {
        return false;
    }
    row = Rows()[RowAt(static_cast<std::size_t>(focus))];
    // A comparison's row stands for the listed archive's entry; a removed one is in it no more.
    if (comparison_) {
        const archive::ComparedRow& compared = comparison_->Compared(row);
        if (compared.diff.change == archive::Change::Removed) {
            return false;
        }
        row = compared.newRow;
    }
    if (!row.LengthKnown) {
        return false;
    }
    // What the pane made of the row tells; else its header does.
    if (preview_ && preview_->Shows(session_.ArchivePath(), row)) {
        if (preview_->Content().kind == PreviewContent::Picture) {
            palette = preview_->Content().palette;
            return true;
        }
        if (!preview_->Loading()) {
            return false;
        }
    }
    std::vector<std::uint8_t> head;
    if (archive::ReadEntryRange(session_.ArchivePath(), row, 0, formats::kTexProbeBytes, head) !=
        archive::Status::Ok) {
        return false;
    }
    return formats::CheckTextureHeader(head, static_cast<std::uint64_t>(row.Size)).problem.empty();
}

void FrmMain::SavePictureCommand() {
    archive::LGPEntry row;
    std::uint32_t palette = 0;
    if (!FocusedPicture(row, palette)) {
        return;
    }
    SaveDialogRequest request;
    request.Filter.assign(kPngFilter, std::size(kPngFilter));
    request.Title = L"Save as PNG";
    request.InitialFolder = settings::PngFolder();
    request.FileName = ProposedName(archive::WideFromCp1252(row.Name) + L".png");
    request.DefaultExtension = L"png";
    const std::wstring chosen = CurrentPrompts().ShowSaveDialog(Handle(), request);
    if (chosen.empty()) {
        return;
    }
    const std::filesystem::path target(chosen);
    std::string reason;
    const archive::Status status =
        archive::SavePicture(session_.ArchivePath(), row, palette, target, reason);
    if (status == archive::Status::Ok) {
        settings::RememberPngFolder(target.parent_path().wstring());
        SetPanelText(statusBar_, 0, L"Saved " + chosen);
        return;
    }
    std::wstring text = L"The picture could not be saved as " + chosen + L":\n\n" +
                        archive::WideFromCp1252(archive::StatusLine(status, row.Name));
    if (!reason.empty()) {
        text += L": " + Wide(reason);
    }
    CurrentPrompts().ShowMessage(Handle(), text + L".", L"Error", MB_OK | MB_ICONSTOP);
}

void FrmMain::CopyImageCommand() {
    archive::LGPEntry row;
    std::uint32_t palette = 0;
    if (!FocusedPicture(row, palette)) {
        return;
    }
    if (preview_ && preview_->Shows(session_.ArchivePath(), row) &&
        preview_->Content().kind == PreviewContent::Picture) {
        PutImageOnClipboard(Handle(), preview_->Content().image);
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (archive::ReadEntry(session_.ArchivePath(), row, bytes) != archive::Status::Ok) {
        return;
    }
    const formats::DecodeResult decoded = formats::DecodeTexture(bytes, palette);
    if (decoded.ok) {
        PutImageOnClipboard(Handle(), decoded.image);
    }
}

} // namespace tesserine::ui
