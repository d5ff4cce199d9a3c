// The file list: listing an archive into it and serving its rows to the list control.
#include "ui/frmMain.h"
#include "ui/WindowHelpers.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>
#include <exception>

#include "platform/File.h"
#include "platform/Prompts.h"

namespace tesserine::ui {

namespace {

void CopyText(const std::wstring& text, wchar_t* buffer, int capacity) {
    if (!buffer || capacity <= 0) {
        return;
    }
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity - 1));
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
}

std::wstring CellText(const archive::LGPEntry& row, int column) {
    switch (column) {
    case 0:
        return archive::WideFromCp1252(archive::ShownName(row));
    case 1:
        return archive::WideFromCp1252(archive::AddCommas(row.Size));
    case 2:
        return archive::WideFromCp1252(archive::AddCommas(row.StartPosition));
    case 3:
        return archive::WideFromCp1252(archive::AddCommas(static_cast<double>(row.EndPosition)));
    default:
        return {};
    }
}

} // namespace

void FrmMain::ListLGP(const std::wstring& path) {
    if (!ResolvePendingChanges([this, path] { ListLGP(path); })) {
        return;
    }
    // The path asked for is CurrentLGP from now on, also when the listing then fails or a
    // run refuses it: an extraction run holds the rows it works from.
    session_.Ask(std::filesystem::path(path));
    if (ExtractRunning() || !lstFiles_) {
        return;
    }
    DropComparison();
    archiveCommandsEnabled_ = true;
    UpdateCommandStates();

    session_.ClearRows();
    ResetPendingEdits(false); // no changes to rows that are gone, whatever the listing gives
    // Nothing paints before the new rows are shown: hiding the tree for the empty rows and
    // showing it again would lay the window out twice for nothing.
    treeKeepsPlace_ = true;
    ShowRows();
    treeKeepsPlace_ = false;

    try {
        const archive::Status status = session_.Open(std::filesystem::path(path));
        ResetPendingEdits(status == archive::Status::Ok);
        ShowRows();
        if (status != archive::Status::Ok) {
            // The rows read so far stay, in table order: no arrow until they are sorted.
            sortColumn_ = -1;
            ShowSortArrow();
            ShowFailure(status);
            return;
        }
        ShowListed(path);
        AddRecentArchive();
    } catch (const std::exception&) {
        ShowRows();
        ShowGenericError();
    }
}

void FrmMain::ShowListed(const std::wstring& path) {
    if (!Rows().empty()) {
        SelectOnlyRow(0);
    }
    summary_ = archive::WideFromCp1252(archive::ContainedText(Rows().size())) +
               archive::GrabFilename(path);
    SetPanelText(statusBar_, 0,
                 filter_.Narrowed() ? FilterStatusText(ShownRowCount(), Rows().size()) : summary_);
    ShowArchiveCaption();
}

bool FrmMain::ListingIsCurrent() {
    if (!session_.ChangedSinceListed()) {
        return true;
    }
    const std::wstring text = archive::GrabFilename(CurrentLGP()) +
                              L" has changed since it was listed. It is listed again.";
    CurrentPrompts().ShowMessage(Handle(), text, L"Tesserine", MB_OK | MB_ICONINFORMATION);
    const std::wstring path = CurrentLGP();
    ListLGP(path);
    return false;
}

void FrmMain::ShowArchiveCaption() {
    std::wstring caption = L"Tesserine - " + archive::GrabFilename(CurrentLGP());
    if (ChangesPending()) {
        caption += L" *";
    }
    SetWindowTextW(Handle(), caption.c_str());
}

void FrmMain::ShowRows() {
    // Every listing shows its rows by name, ascending.
    sortColumn_ = 0;
    sortAscending_ = true;
    nameRanks_.clear();
    ShowSortArrow();
    FillFolderTree();
    filter_.Apply(Rows());
    ListView_SetItemCountEx(lstFiles_, static_cast<int>(ShownRowCount()), 0);
    InvalidateRect(lstFiles_, nullptr, TRUE);
    PreviewFocusedRow();
}

void FrmMain::SelectOnlyRow(int index) {
    ListView_SetItemState(lstFiles_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(lstFiles_, index, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetSelectionMark(lstFiles_, index);
    ListView_EnsureVisible(lstFiles_, index, FALSE);
}

bool FrmMain::OnListNotify(NMHDR* header, LRESULT& result) {
    if (OnEditNotify(header, result)) {
        return true;
    }
    switch (header->code) {
    case LVN_ITEMCHANGED: {
        // The list moves the focus off one row, then onto the next: only the second tells
        // what to show. Whatever takes the focus away for good shows the pane's row itself.
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
        if ((change->uChanged & LVIF_STATE) &&
            (change->uNewState & ~change->uOldState & LVIS_FOCUSED)) {
            PreviewFocusedRow();
        }
        return false;
    }
    case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        LVITEMW& item = info->item;
        if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= ShownRowCount()) {
            return true;
        }
        const archive::LGPEntry& row = Rows()[RowAt(static_cast<std::size_t>(item.iItem))];
        if (item.mask & LVIF_TEXT) {
            bool deleted = false;
            const bool fromFile = item.iSubItem > 0 &&
                                  ShownRowPending(static_cast<std::size_t>(item.iItem), &deleted) &&
                                  !deleted;
            CopyText(fromFile ? PendingCellText(row, item.iSubItem) : CellText(row, item.iSubItem),
                     item.pszText, item.cchTextMax);
        }
        if (item.mask & LVIF_IMAGE) {
            item.iImage = 0;
        }
        result = 0;
        return true;
    }
    case LVN_ODFINDITEMW: {
        // Type-ahead: the first row from the start item whose name begins with the text.
        auto* find = reinterpret_cast<NMLVFINDITEMW*>(header);
        result = -1;
        if (!(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->lvfi.psz ||
            Rows().empty()) {
            return true;
        }
        std::wstring wanted = find->lvfi.psz;
        std::size_t count = ShownRowCount();
        std::size_t start = find->iStart >= 0 ? static_cast<std::size_t>(find->iStart) : 0;
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t index = (start + k) % count;
            if (index < start && !(find->lvfi.flags & LVFI_WRAP)) {
                break;
            }
            std::wstring name = archive::WideFromCp1252(archive::ShownName(Rows()[RowAt(index)]));
            if (name.size() >= wanted.size() &&
                CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, name.c_str(),
                               static_cast<int>(wanted.size()), wanted.c_str(),
                               static_cast<int>(wanted.size())) == CSTR_EQUAL) {
                result = static_cast<LRESULT>(index);
                break;
            }
        }
        return true;
    }
    case LVN_BEGINDRAG:
        DragSelectedRows();
        return true;
    case LVN_COLUMNCLICK:
        SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        result = 0;
        return true;
    case LVN_KEYDOWN:
        if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == 'A' &&
            (GetKeyState(VK_CONTROL) & 0x8000)) {
            SelectAllRows();
        }
        result = 0;
        return true;
    default:
        return false;
    }
}

} // namespace tesserine::ui
