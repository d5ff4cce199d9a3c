// The comparison view of the main window: Compare With... runs the core's comparison of the
// listed archive with a chosen one in the background, then the list shows the union of
// both archives' entries with a Change column (removed rows greyed), Changes Only hides the
// same rows, the preview pane shows a changed entry's old and new side by side, and Export
// Changes extracts what the new archive adds or changes where FFNx's direct mode reads it.
#include "ui/frmMain.h"

#include <commctrl.h>

#include <iterator>
#include <memory>
#include <unordered_map>

#include "archive/CompareTree.h"
#include "platform/Prompts.h"
#include "settings/WindowSettings.h"
#include "ui/CommandIds.h"
#include "ui/PreviewPane.h"
#include "ui/WindowHelpers.h"
#include "ui/frmMainTables.h"

namespace tesserine::ui {

namespace {

constexpr wchar_t kCompareFilter[] = L"FF7 Data Files (*.lgp)\0*.lgp\0All Files (*.*)\0*.*\0";
constexpr wchar_t kCompareTitle[] = L"Compare With";
constexpr wchar_t kExportPrompt[] = L"Choose the directory to export the changes to:";
constexpr int kChangeColumn = 4;
constexpr double kChangeColumnWidth = 1800; // twips

// What the worker hands back.
struct ComparisonJob {
    archive::Path before;
    archive::Path after;
    std::vector<archive::LGPEntry> listed; // the window's rows of `after`
    archive::Comparison result;
};

// The status text of what the list shows: the filter's count, or the listing's or the
// comparison's summary.
void ShowSummary(HWND statusBar, bool filtered, std::size_t shown, std::size_t total,
                 const std::wstring& summary) {
    SetPanelText(statusBar, 0, filtered ? FilterStatusText(shown, total) : summary);
}

} // namespace

const std::vector<archive::LGPEntry>& FrmMain::Rows() const {
    return comparison_ ? comparison_->Rows() : session_.Rows();
}

void FrmMain::CompareCommand() {
    if (!CommandState(IDM_COMPARE).allowed || !lstFiles_) {
        return;
    }
    OpenDialogRequest request;
    request.Filter.assign(kCompareFilter, std::size(kCompareFilter));
    request.Title = kCompareTitle;
    request.InitialFolder = settings::CompareFolder();
    OpenDialogResult chosen = CurrentPrompts().ShowOpenDialog(Handle(), request);
    if (chosen.Cancelled || chosen.FileNames.empty() || chosen.FileNames.front().empty()) {
        return;
    }
    settings::RememberCompareFolder(chosen.FolderPath);
    CompareWith(chosen.FolderPath + chosen.FileNames.front());
}

void FrmMain::CompareWith(const std::wstring& oldArchive) {
    if (comparing_ || ExtractRunning() || ChangesPending() || CurrentLGP().empty() || !lstFiles_) {
        return;
    }
    if (!ListingIsCurrent()) {
        return;
    }
    auto job = std::make_shared<ComparisonJob>();
    job->before = std::filesystem::path(oldArchive);
    job->after = session_.ArchivePath();
    job->listed = session_.Rows();
    const unsigned serial = ++comparisonSerial_;
    BackgroundTask task;
    task.work = [job](const std::atomic<bool>&) {
        job->result = archive::CompareListings(job->before, job->after, &job->listed);
    };
    task.failed = [job] {
        job->result = archive::Comparison{};
        job->result.status = archive::Status::ReadFailed;
    };
    task.ended = [this, job, serial] {
        comparing_ = false;
        if (!lstFiles_) {
            return; // the window has gone
        }
        UpdateCommandStates();
        // Ended meanwhile, or another archive listed: nothing to show.
        if (serial != comparisonSerial_ || session_.ArchivePath() != job->after) {
            ShowSummary(statusBar_, filter_.Active(), ShownRowCount(), Rows().size(), summary_);
            return;
        }
        if (job->result.status != archive::Status::Ok) {
            ShowSummary(statusBar_, filter_.Active(), ShownRowCount(), Rows().size(), summary_);
            const archive::Path& failed = job->result.newFailed ? job->after : job->before;
            CurrentPrompts().ShowMessage(
                Handle(),
                archive::GrabFilename(failed.wstring()) + L" could not be compared: " +
                    archive::WideFromCp1252(archive::StatusText(job->result.status)),
                L"Tesserine", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        DropComparison();
        // The listing's rows back in name order, where the end of the comparison finds them.
        if (sortColumn_ != 0 || !sortAscending_) {
            session_.Reorder(
                [](std::vector<archive::LGPEntry>& rows) { archive::SortRowsByName(rows); });
        }
        comparison_ =
            std::make_unique<ComparisonView>(std::move(job->result), job->before, job->after);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = TwipsToPixelsX(kChangeColumnWidth);
        wchar_t caption[] = L"Change";
        column.pszText = caption;
        column.iSubItem = kChangeColumn;
        ListView_InsertColumn(lstFiles_, kChangeColumn, &column);
        ArrangeControls(); // the Name column makes room for it
        ShowRows();
        if (!Rows().empty()) {
            SelectOnlyRow(0);
        }
        summary_ = comparison_->CountsText();
        ShowSummary(statusBar_, filter_.Active(), ShownRowCount(), Rows().size(), summary_);
        UpdateCommandStates();
    };
    comparing_ = true;
    if (!Background().Start(Handle(), std::move(task))) {
        comparing_ = false;
        ShowGenericError();
        return;
    }
    SetPanelText(statusBar_, 0, L"Comparing with " + archive::GrabFilename(oldArchive) + L"...");
    UpdateCommandStates();
}

void FrmMain::DropComparison() {
    // A comparison still running is not shown at its end.
    ++comparisonSerial_;
    if (!comparison_) {
        return;
    }
    comparison_.reset();
    HideComparedPreview();
    if (lstFiles_) {
        ListView_DeleteColumn(lstFiles_, kChangeColumn);
        ArrangeControls();
    }
}

int FrmMain::ChangeColumnWidth() const {
    return comparison_ && lstFiles_ ? ListView_GetColumnWidth(lstFiles_, kChangeColumn) : 0;
}

void FrmMain::EndComparison() {
    if (!comparison_ && !comparing_) {
        return;
    }
    const bool shown = comparison_ != nullptr;
    DropComparison();
    if (shown) {
        ShowRows();
        if (!Rows().empty()) {
            SelectOnlyRow(0);
        }
    }
    summary_ = archive::WideFromCp1252(archive::ContainedText(Rows().size())) +
               archive::GrabFilename(CurrentLGP());
    ShowSummary(statusBar_, filter_.Active(), ShownRowCount(), Rows().size(), summary_);
    UpdateCommandStates();
}

void FrmMain::ToggleChangesOnly() {
    if (!comparison_ || !lstFiles_) {
        return;
    }
    ChangeShownRows(
        [this] {
            comparison_->SetChangesOnly(!comparison_->ChangesOnly());
            // The rows come back in name order; the sort of the moment is made again.
            nameRanks_.clear();
            if (sortColumn_ != 0 || !sortAscending_) {
                comparison_->Reorder([this](std::vector<archive::LGPEntry>& rows) {
                    nameRanks_ = NameRanks(rows);
                    SortRows(rows, sortColumn_, sortAscending_, nameRanks_);
                });
            }
            filter_.Apply(Rows());
        },
        false);
    if (filter_.Active()) {
        SetPanelText(statusBar_, 0, FilterStatusText(ShownRowCount(), Rows().size()));
    }
    UpdateCommandStates();
}

void FrmMain::ExportChangesCommand() {
    if (!CommandState(IDM_EXPORT_CHANGES).allowed || !comparison_ || !lstFiles_) {
        return;
    }
    const std::wstring folder =
        CurrentPrompts().BrowseForFolder(Handle(), kExportPrompt, settings::ExtractFolder());
    if (folder.empty() || !comparison_ || !lstFiles_ || !ListingIsCurrent()) {
        return;
    }
    auto tell = [this](const std::wstring& text) {
        CurrentPrompts().ShowMessage(Handle(), text, L"Tesserine", MB_OK | MB_ICONEXCLAMATION);
    };
    const std::wstring name = archive::GrabFilename(CurrentLGP());
    archive::Path target;
    if (!archive::DirectModeFolder(std::filesystem::path(folder), comparison_->NewArchive(),
                                   target)) {
        tell(L"No folder inside " + folder + L" can be named after " + name + L".");
        return;
    }
    std::vector<std::size_t> rows;
    if (!archive::ChangedPositions(comparison_->Diffs(), session_.Rows(), rows)) {
        tell(name + L" has changed since it was compared. Compare it again.");
        return;
    }
    // The archive's own folder inside the chosen one; never through a link.
    const std::wstring place = target.wstring();
    const DWORD attributes = GetFileAttributesW(place.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryW(place.c_str(), nullptr)) {
            tell(place + L" could not be created.\r\n\r\n" + SystemErrorWide(GetLastError()));
            return;
        }
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
               (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        tell(place + L" is not a folder the changes can be written to.");
        return;
    }
    // Remembered as an extraction's folder is, with its backslash.
    StartExtraction(place + L"\\", rows, 0, folder.back() == L'\\' ? folder : folder + L'\\');
}

std::vector<std::size_t> FrmMain::ListingPositions(const std::vector<std::size_t>& shown,
                                                   std::size_t& removed) const {
    removed = 0;
    const auto& listed = session_.Rows();
    std::unordered_map<std::uint32_t, std::size_t> at;
    at.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        at.emplace(listed[i].TableIndex, i);
    }
    std::vector<std::size_t> positions;
    for (std::size_t p : shown) {
        if (!comparison_ || p >= Rows().size()) {
            positions.push_back(listed.size()); // no row: the plan fails it
            continue;
        }
        const archive::ComparedRow& row = comparison_->Compared(Rows()[p]);
        if (row.diff.change == archive::Change::Removed) {
            ++removed;
            continue;
        }
        const auto found = at.find(row.newRow.TableIndex);
        positions.push_back(found == at.end() ? listed.size() : found->second);
    }
    return positions;
}

bool FrmMain::OnComparisonNotify(NMHDR* header, LRESULT& result) {
    if (!comparison_) {
        return false;
    }
    if (header->code == LVN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        LVITEMW& item = info->item;
        if (item.iSubItem != kChangeColumn || !(item.mask & LVIF_TEXT) || item.iItem < 0 ||
            static_cast<std::size_t>(item.iItem) >= ShownRowCount() || !item.pszText ||
            item.cchTextMax <= 0) {
            return false;
        }
        const std::wstring text =
            comparison_->ChangeText(Rows()[RowAt(static_cast<std::size_t>(item.iItem))]);
        lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
        result = 0;
        return true;
    }
    if (header->code == NM_CUSTOMDRAW) {
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
            result = CDRF_NOTIFYITEMDRAW;
            return true;
        }
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            const std::size_t item = draw->nmcd.dwItemSpec;
            if (item < ShownRowCount() && comparison_->Compared(Rows()[RowAt(item)]).diff.change ==
                                              archive::Change::Removed) {
                draw->clrText = GetSysColor(COLOR_GRAYTEXT);
            }
            result = CDRF_DODEFAULT;
            return true;
        }
    }
    return false;
}

bool FrmMain::ComparisonEscape(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.hwnd != lstFiles_ || !lstFiles_ || ExtractRunning() ||
        filter_.Active() || (!comparison_ && !comparing_)) {
        return false;
    }
    EndComparison();
    return true;
}

void FrmMain::ComparisonState(UINT id, CommandFlags& state) const {
    const bool running = ExtractRunning();
    switch (id) {
    case IDM_COMPARE:
        // What is compared is the file: changes not saved yet would be in neither view.
        state.enabled = archiveCommandsEnabled_ && !CurrentLGP().empty() && !ChangesPending();
        state.allowed = !running && !comparing_;
        break;
    case IDM_END_COMPARE:
        state.enabled = comparison_ || comparing_;
        state.allowed = !running;
        break;
    case IDM_CHANGES_ONLY:
        state.enabled = comparison_ != nullptr;
        state.checked = comparison_ && comparison_->ChangesOnly();
        state.allowed = !running;
        break;
    case IDM_EXPORT_CHANGES:
        state.enabled = comparison_ != nullptr;
        state.allowed = !running && !comparing_;
        break;
    case IDM_ADD_FILES:
    case IDM_REPLACE:
    case IDM_REPLACE_PNG:
    case IDM_DELETE:
    case IDM_RENAME:
        state.enabled = state.enabled && !comparison_ && !comparing_;
        break;
    case IDM_EXTRACT:
    case IDM_NEW_ARCHIVE:
        // The comparison holds the window's one background run.
        state.allowed = state.allowed && !comparing_;
        break;
    default:
        break;
    }
}

void FrmMain::CreateComparedPreview() {
    if (!preview_) {
        return;
    }
    comparedPreview_ = std::make_unique<ComparisonPreview>();
    if (!comparedPreview_->CreateIn(preview_->Handle(), IDC_COMPAREPREVIEW)) {
        comparedPreview_.reset();
    }
}

void FrmMain::FitComparedPreview() {
    if (comparedPreview_ && comparedPreview_->Shown()) {
        comparedPreview_->Fit();
    }
}

void FrmMain::HideComparedPreview() {
    if (comparedPreview_ && comparedPreview_->Shown()) {
        comparedPreview_->Hide();
    }
}

bool FrmMain::PreviewComparedRow(const archive::LGPEntry& shown) {
    if (!comparison_) {
        HideComparedPreview();
        return false;
    }
    const archive::ComparedRow& row = comparison_->Compared(shown);
    if (row.diff.change == archive::Change::Changed && comparedPreview_) {
        preview_->Clear();
        comparedPreview_->ShowPair(comparison_->OldArchive(), row.oldRow, comparison_->NewArchive(),
                                   row.newRow);
        return true;
    }
    HideComparedPreview();
    if (row.diff.change == archive::Change::Removed) {
        preview_->ShowEntry(comparison_->OldArchive(), row.oldRow);
    } else {
        preview_->ShowEntry(comparison_->NewArchive(), row.newRow);
    }
    return true;
}

} // namespace tesserine::ui
