// The address bar's entries: filled at load, updated by every successful listing, and
// opened again by a choice or by a typed path and Enter.
#include "ui/frmMain.h"

#include <commctrl.h>

#include <vector>

#include "archive/Archive.h"
#include "platform/Handles.h"
#include "settings/Settings.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace {

// The address bar keeps as many archives as the settings store.
constexpr int kMaxRecent = static_cast<int>(settings::kMaxRecent);

void InsertItem(HWND box, int index, const std::wstring& text) {
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    item.iItem = index;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.iImage = 0;
    item.iSelectedImage = 0;
    SendMessageW(box, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

std::wstring UpperCased(std::wstring text) {
    if (!text.empty()) {
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return text;
}

std::wstring FirstUpper(std::wstring text) {
    if (!text.empty()) {
        CharUpperBuffW(text.data(), 1);
    }
    return text;
}

std::wstring EditText(HWND box) {
    return WindowText(reinterpret_cast<HWND>(SendMessageW(box, CBEM_GETEDITCONTROL, 0, 0)));
}

} // namespace

bool PathFound(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos) {
        return false;
    }
    std::wstring name = UpperCased(archive::GrabFilename(path));
    // Nothing found never passes, also for a path that ends in a backslash.
    if (name.empty()) {
        return false;
    }
    WIN32_FIND_DATAW found{};
    UniqueFind search(FindFirstFileW(path.c_str(), &found));
    if (!search) {
        return false;
    }
    std::wstring first;
    do {
        if (!(found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
            first = found.cFileName;
            break;
        }
    } while (FindNextFileW(search.get(), &found));
    return !first.empty() && UpperCased(first) == name;
}

std::vector<std::wstring> FrmMain::RecentTexts() const {
    std::vector<std::wstring> texts;
    int count = static_cast<int>(SendMessageW(cmbRecent_, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        texts.push_back(ComboExItemText(cmbRecent_, i));
    }
    return texts;
}

void FrmMain::FillRecent(const std::vector<std::wstring>& pieces) {
    for (const std::wstring& piece : pieces) {
        InsertItem(cmbRecent_, -1, piece);
    }
}

void FrmMain::AddRecentArchive() {
    int count = static_cast<int>(SendMessageW(cmbRecent_, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (ComboExItemText(cmbRecent_, i) == CurrentLGP()) {
            SendMessageW(cmbRecent_, CBEM_DELETEITEM, i, 0);
            break;
        }
    }
    InsertItem(cmbRecent_, 0, FirstUpper(CurrentLGP()));
    SendMessageW(cmbRecent_, CB_SETCURSEL, 0, 0);
    if (SendMessageW(cmbRecent_, CB_GETCOUNT, 0, 0) > kMaxRecent) {
        SendMessageW(cmbRecent_, CBEM_DELETEITEM, kMaxRecent, 0);
    }
}

void FrmMain::OpenSelectedRecent() {
    if (ExtractRunning() || !cmbRecent_) {
        return;
    }
    int selected = static_cast<int>(SendMessageW(cmbRecent_, CB_GETCURSEL, 0, 0));
    if (selected < 0) {
        return;
    }
    std::wstring text = ComboExItemText(cmbRecent_, selected);
    // The archive listed now is not read again, however often the box reports its entry;
    // its entry carries the first letter upper-cased.
    const std::wstring listed = CurrentLGP();
    if (text.empty() || text == listed || text == FirstUpper(listed) || !PathFound(text)) {
        return;
    }
    ListLGP(text);
    PostMessageW(Handle(), kFocusListMessage, 0, 0);
}

void FrmMain::OpenTypedPath() {
    if (ExtractRunning() || !cmbRecent_) {
        return;
    }
    std::wstring text = EditText(cmbRecent_);
    if (text.empty() || !PathFound(text)) {
        return;
    }
    ListLGP(text);
    PostMessageW(Handle(), kFocusListMessage, 0, 0);
}

bool FrmMain::OnRecentCommand(WORD code) {
    // Only a choice (Enter or a click) opens: moving through the open list must not.
    if (code == CBN_SELENDOK) {
        OpenSelectedRecent();
        return true;
    }
    return false;
}

bool FrmMain::OnRecentNotify(NMHDR* header, LRESULT& result) {
    int why = 0;
    if (header->code == CBEN_ENDEDITW) {
        why = reinterpret_cast<NMCBEENDEDITW*>(header)->iWhy;
    } else if (header->code == CBEN_ENDEDITA) {
        why = reinterpret_cast<NMCBEENDEDITA*>(header)->iWhy;
    } else {
        return false;
    }
    if (why == CBENF_RETURN) {
        OpenTypedPath();
    }
    result = FALSE;
    return true;
}

} // namespace tesserine::ui
