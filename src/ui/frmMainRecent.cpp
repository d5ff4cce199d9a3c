// The address bar's entries: filled at load, updated by every successful listing.
#include "ui/frmMain.h"

#include <commctrl.h>

namespace tesserine::ui {

namespace {

constexpr int kMaxRecent = 8;

std::wstring ItemText(HWND box, int index) {
    wchar_t buffer[4096] = {};
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT;
    item.iItem = index;
    item.pszText = buffer;
    item.cchTextMax = static_cast<int>(std::size(buffer));
    if (!SendMessageW(box, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        return {};
    }
    return buffer;
}

void InsertItem(HWND box, int index, const std::wstring& text) {
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    item.iItem = index;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.iImage = 0;
    item.iSelectedImage = 0;
    SendMessageW(box, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

} // namespace

std::vector<std::wstring> FrmMain::RecentTexts() const {
    std::vector<std::wstring> texts;
    int count = static_cast<int>(SendMessageW(cmbRecent_, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        texts.push_back(ItemText(cmbRecent_, i));
    }
    return texts;
}

void FrmMain::FillRecent(const std::vector<std::wstring>& pieces) {
    for (const std::wstring& piece : pieces) {
        if (!piece.empty() && piece != L"Error") {
            InsertItem(cmbRecent_, -1, piece);
        }
    }
}

void FrmMain::AddRecentArchive() {
    int count = static_cast<int>(SendMessageW(cmbRecent_, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (ItemText(cmbRecent_, i) == currentLGP_) {
            SendMessageW(cmbRecent_, CBEM_DELETEITEM, i, 0);
            break;
        }
    }
    std::wstring text = currentLGP_;
    if (!text.empty()) {
        CharUpperBuffW(text.data(), 1);
    }
    InsertItem(cmbRecent_, 0, text);
    SendMessageW(cmbRecent_, CB_SETCURSEL, 0, 0);
    if (SendMessageW(cmbRecent_, CB_GETCOUNT, 0, 0) > kMaxRecent) {
        SendMessageW(cmbRecent_, CBEM_DELETEITEM, kMaxRecent, 0);
    }
}

} // namespace tesserine::ui
