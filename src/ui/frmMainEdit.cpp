// Editing in the window: the Edit menu's commands turned into pending changes, the rows
// brought in line with them, their marks in the list and the in-place rename. Every rule
// is the core's edit; the window shows its refusals with their reason.
#include "ui/frmMainEdit.h"

#include "ui/frmMain.h"

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "archive/Names.h"
#include "platform/Prompts.h"
#include "settings/WindowSettings.h"
#include "ui/CommandIds.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kAnyFilter[] = L"All Files (*.*)\0*.*\0";
constexpr wchar_t kPngFilter[] = L"PNG Pictures (*.png)\0*.png\0All Files (*.*)\0*.*\0";

using Kind = archive::PendingEdits::Kind;

} // namespace

std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

EditState& FrmMain::Edits() {
    if (!edits_) {
        edits_ = std::make_shared<EditState>();
    }
    return *edits_;
}

bool FrmMain::ChangesPending() const {
    return edits_ && !edits_->pending.Empty();
}

bool FrmMain::CanEdit() const {
    return edits_ && edits_->editable && !ExtractRunning() && lstFiles_;
}

void FrmMain::ResetPendingEdits(bool listed) {
    if (!listed && !edits_) {
        return;
    }
    EditState& e = Edits();
    e.pending.Reset(session_.ArchivePath(), listed ? Rows().size() : 0);
    e.editable = listed;
    e.listedNames.clear();
    e.DropTextures();
    UpdateCommandStates();
}

bool FrmMain::ShownRowPending(std::size_t item, bool* deleted) const {
    if (!ChangesPending() || item >= ShownRowCount()) {
        return false;
    }
    const Kind kind = edits_->pending.Row(Rows()[RowAt(item)].TableIndex).kind;
    if (deleted) {
        *deleted = kind == Kind::Deleted;
    }
    return kind != Kind::None && kind != Kind::Renamed;
}

std::wstring FrmMain::PendingCellText(const archive::LGPEntry& row, int column) const {
    // A row whose data will come from a file has no place in the archive yet.
    const auto state = edits_->pending.Row(row.TableIndex);
    if (column == 1 && state.size >= 0) {
        return archive::WideFromCp1252(archive::AddCommas(static_cast<double>(state.size)));
    }
    return {};
}

bool FrmMain::PendingBytes(const archive::LGPEntry& row) const {
    if (!ChangesPending()) {
        return false;
    }
    const Kind kind = edits_->pending.Row(row.TableIndex).kind;
    return kind == Kind::Added || kind == Kind::Replaced;
}

std::filesystem::path FrmMain::PendingSource(archive::LGPEntry& row) const {
    if (!PendingBytes(row)) {
        return {};
    }
    const auto state = edits_->pending.Row(row.TableIndex);
    fs::path source = state.file;
    std::int64_t size = state.size;
    if (state.picture) {
        // The texture the picture becomes, as Save will write it, in a file of the window's.
        std::vector<std::uint8_t> texture;
        if (!edits_->pending.PictureTexture(row.TableIndex, texture)) {
            return {};
        }
        source =
            fs::temp_directory_path() / (L"tesserine-" + std::to_wstring(GetCurrentProcessId()) +
                                         L"-" + std::to_wstring(row.TableIndex) + L".tex");
        std::ofstream out(source, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(texture.data()),
                  static_cast<std::streamsize>(texture.size()));
        if (!out.flush()) {
            return {};
        }
        edits_->textures.insert(source);
        size = static_cast<std::int64_t>(texture.size());
    }
    row.Size = static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 0, INT32_MAX));
    row.StartPosition = 0;
    row.EndPosition = row.Size;
    row.LengthKnown = true;
    return source;
}

std::vector<std::string> FrmMain::LeaveOutPendingRows(std::vector<std::size_t>& chosen) const {
    std::vector<std::string> names;
    if (!ChangesPending()) {
        return names;
    }
    std::erase_if(chosen, [&](std::size_t position) {
        if (position >= Rows().size()) {
            return false;
        }
        const archive::LGPEntry& row = Rows()[position];
        const bool out =
            PendingBytes(row) || edits_->pending.Row(row.TableIndex).kind == Kind::Deleted;
        if (out) {
            names.push_back(archive::ShownName(row));
        }
        return out;
    });
    return names;
}

void FrmMain::ShowLeftOutUnsaved(const std::vector<std::string>& names, bool now) {
    if (!now) {
        return;
    }
    std::wstring text = L"These entries have changes that are not saved yet and were left out:\n\n";
    for (std::size_t i = 0; i < names.size() && i < 10; ++i) {
        text += archive::WideFromCp1252(names[i]) + L"\n";
    }
    if (names.size() > 10) {
        text += L"and " + std::to_wstring(names.size() - 10) + L" more\n";
    }
    CurrentPrompts().ShowMessage(Handle(), text, L"Tesserine", MB_OK | MB_ICONEXCLAMATION);
}

archive::ExtractPlan FrmMain::PlanRows(const std::vector<std::size_t>& chosen,
                                       const OutputFolder& folder, std::wstring& note) const {
    if (!ChangesPending()) {
        return session_.Plan(chosen, folder);
    }
    std::vector<archive::LGPEntry> rows;
    std::vector<fs::path> sources;
    std::size_t deleted = 0, unread = 0;
    for (std::size_t position : chosen) {
        if (position >= Rows().size()) {
            continue;
        }
        archive::LGPEntry row = Rows()[position];
        if (edits_->pending.Row(row.TableIndex).kind == Kind::Deleted) {
            ++deleted;
            continue;
        }
        fs::path source = PendingSource(row);
        if (source.empty() && PendingBytes(row)) {
            ++unread; // a picture that no longer converts: Save would refuse it as well
            continue;
        }
        rows.push_back(std::move(row));
        sources.push_back(std::move(source));
    }
    if (deleted) {
        note += L"; " + std::to_wstring(deleted) + L" deleted skipped";
    }
    if (unread) {
        note += L"; " + std::to_wstring(unread) + L" whose picture no longer converts skipped";
    }
    archive::ExtractPlan plan =
        archive::PlanExtraction(std::move(rows), archive::UsesWindowsRules(folder));
    plan.sources = std::move(sources);
    return plan;
}

void FrmMain::ShowEditRefusal(const archive::EditResult& r) {
    std::wstring text = r.file.empty() ? archive::GrabFilename(CurrentLGP()) : WideFromUtf8(r.file);
    text += L": ";
    if (!r.subject.empty()) {
        text += L"\"" + WideFromUtf8(r.subject) + L"\": ";
    }
    text += WideFromUtf8(archive::EditStatusText(r));
    if (!r.other.empty()) {
        text += L" (\"" + WideFromUtf8(r.other) + L"\")";
    }
    if (!r.detail.empty()) {
        text += L": " + WideFromUtf8(r.detail);
    }
    text += L".";
    CurrentPrompts().ShowMessage(Handle(), text, L"Tesserine", MB_OK | MB_ICONEXCLAMATION);
}

void FrmMain::ShowPendingRows() {
    EditState& e = Edits();
    const std::size_t listed = e.pending.EntryCount();
    ChangeShownRows(
        [&] {
            session_.Reorder([&](std::vector<archive::LGPEntry>& rows) {
                std::erase_if(rows,
                              [&](const archive::LGPEntry& r) { return r.TableIndex >= listed; });
                // A renamed row shows, filters, extracts and views under its new Name.
                for (archive::LGPEntry& row : rows) {
                    const auto state = e.pending.Row(row.TableIndex);
                    const auto before = e.listedNames.find(row.TableIndex);
                    if (state.kind == Kind::Renamed) {
                        if (before == e.listedNames.end()) {
                            e.listedNames[row.TableIndex] = {row.Name, row.Folder};
                        }
                        row.Name = state.name;
                        row.Folder = state.folder;
                    } else if (before != e.listedNames.end()) {
                        row.Name = before->second.first;
                        row.Folder = before->second.second;
                        e.listedNames.erase(before);
                    }
                }
                const auto added = e.pending.AddedRows();
                rows.insert(rows.end(), added.begin(), added.end());
                // Names changed: the name order is worked out again, the list's column kept.
                nameRanks_ = NameRanks(rows);
                SortRows(rows, std::max(sortColumn_, 0), sortAscending_ || sortColumn_ < 0,
                         nameRanks_);
            });
            filter_.Apply(Rows());
        },
        false);
    if (sortColumn_ < 0) {
        sortColumn_ = 0;
        sortAscending_ = true;
        ShowSortArrow();
    }
    ShowArchiveCaption();
    UpdateCommandStates();
}

void FrmMain::AddFilesCommand() {
    if (!CanEdit()) {
        return;
    }
    OpenDialogRequest request;
    request.Filter.assign(kAnyFilter, std::size(kAnyFilter));
    request.Title = L"Add Files";
    request.InitialFolder = settings::OpenFolder();
    request.MultiSelect = true;
    const OpenDialogResult chosen = CurrentPrompts().ShowOpenDialog(Handle(), request);
    if (chosen.Cancelled || chosen.FileNames.empty()) {
        return;
    }
    std::vector<std::wstring> files;
    for (const std::wstring& name : chosen.FileNames) {
        files.push_back(chosen.FolderPath + name);
    }
    AddFiles(files);
}

void FrmMain::AddFiles(const std::vector<std::wstring>& files) {
    if (!CanEdit() || files.empty()) {
        return;
    }
    EditState& e = Edits();
    std::vector<fs::path> paths(files.begin(), files.end());
    const std::vector<fs::path> existing = e.pending.Existing(paths);
    if (!existing.empty()) {
        constexpr std::size_t kShown = 10;
        std::wstring names;
        for (std::size_t i = 0; i < existing.size() && i < kShown; ++i) {
            names += existing[i].filename().wstring() + L"\n";
        }
        if (existing.size() > kShown) {
            names += L"and " + std::to_wstring(existing.size() - kShown) + L" more\n";
        }
        const int answer = CurrentPrompts().ShowMessage(
            Handle(),
            archive::GrabFilename(CurrentLGP()) + L" already has entries of these names:\n\n" +
                names + L"\nReplace them with the files?",
            L"Tesserine", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) {
            return;
        }
        if (answer != IDYES) {
            std::erase_if(paths, [&](const fs::path& p) {
                return std::find(existing.begin(), existing.end(), p) != existing.end();
            });
        }
    }
    if (paths.empty()) {
        return;
    }
    const archive::EditResult result = e.pending.AddFiles(paths);
    if (result.status != archive::EditStatus::Ok) {
        ShowEditRefusal(result);
        return;
    }
    ShowPendingRows();
}

bool FrmMain::AddDroppedFiles(HDROP drop) {
    std::vector<std::wstring> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring file(length + 1, L'\0');
        file.resize(DragQueryFileW(drop, i, file.data(), length + 1));
        const fs::path path(file);
        if (file.empty() ||
            CompareStringOrdinal(path.extension().c_str(), -1, L".lgp", -1, TRUE) == CSTR_EQUAL) {
            return false;
        }
        files.push_back(std::move(file));
    }
    AddFiles(files);
    return true;
}

namespace {

void SetLabelsEditable(HWND list, bool editable) {
    const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
    SetWindowLongPtrW(list, GWL_STYLE,
                      editable ? style | LVS_EDITLABELS : style & ~LONG_PTR(LVS_EDITLABELS));
}

// The one row Replace acts on: the focused one when selected, or the only one selected.
int ReplaceTarget(HWND list) {
    const int focus = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    if (focus >= 0 && (ListView_GetItemState(list, focus, LVIS_SELECTED) & LVIS_SELECTED)) {
        return focus;
    }
    return ListView_GetSelectedCount(list) == 1 ? ListView_GetNextItem(list, -1, LVNI_SELECTED)
                                                : -1;
}

} // namespace

void FrmMain::ReplaceCommand() {
    const int item = CanEdit() ? ReplaceTarget(lstFiles_) : -1;
    if (item < 0 || static_cast<std::size_t>(item) >= ShownRowCount()) {
        return;
    }
    const std::uint32_t table = Rows()[RowAt(static_cast<std::size_t>(item))].TableIndex;
    OpenDialogRequest request;
    request.Filter.assign(kAnyFilter, std::size(kAnyFilter));
    request.Title = L"Replace";
    request.InitialFolder = settings::OpenFolder();
    const OpenDialogResult chosen = CurrentPrompts().ShowOpenDialog(Handle(), request);
    if (chosen.Cancelled || chosen.FileNames.empty() || chosen.FileNames.front().empty()) {
        return;
    }
    const archive::EditResult result =
        Edits().pending.Replace(table, fs::path(chosen.FolderPath + chosen.FileNames.front()));
    if (result.status != archive::EditStatus::Ok) {
        ShowEditRefusal(result);
        return;
    }
    ShowPendingRows();
}

void FrmMain::ReplacePictureCommand() {
    const int item = CanEdit() ? ReplaceTarget(lstFiles_) : -1;
    if (item < 0 || static_cast<std::size_t>(item) >= ShownRowCount()) {
        return;
    }
    const std::uint32_t table = Rows()[RowAt(static_cast<std::size_t>(item))].TableIndex;
    OpenDialogRequest request;
    request.Filter.assign(kPngFilter, std::size(kPngFilter));
    request.Title = L"Replace with PNG";
    request.InitialFolder = settings::OpenFolder();
    const OpenDialogResult chosen = CurrentPrompts().ShowOpenDialog(Handle(), request);
    if (chosen.Cancelled || chosen.FileNames.empty() || chosen.FileNames.front().empty()) {
        return;
    }
    const archive::EditResult result = Edits().pending.ReplaceWithPicture(
        table, fs::path(chosen.FolderPath + chosen.FileNames.front()));
    if (result.status != archive::EditStatus::Ok) {
        ShowEditRefusal(result);
        return;
    }
    ShowPendingRows();
}

void FrmMain::DeleteCommand() {
    if (!CanEdit()) {
        return;
    }
    std::vector<std::uint32_t> tables;
    for (std::size_t item : SelectedRows(lstFiles_)) {
        if (item < ShownRowCount()) {
            tables.push_back(Rows()[RowAt(item)].TableIndex);
        }
    }
    if (tables.empty()) {
        return;
    }
    const archive::EditResult result = Edits().pending.Delete(tables);
    if (result.status != archive::EditStatus::Ok) {
        ShowEditRefusal(result);
        return;
    }
    ShowPendingRows();
}

void FrmMain::RenameCommand() {
    const int item = CanEdit() ? ListView_GetNextItem(lstFiles_, -1, LVNI_FOCUSED) : -1;
    if (item < 0 || static_cast<std::size_t>(item) >= ShownRowCount()) {
        return;
    }
    SetFocus(lstFiles_);
    // Labels are editable only while Rename edits one: a slow click edits nothing.
    SetLabelsEditable(lstFiles_, true);
    Edits().renaming = true;
    if (!ListView_EditLabel(lstFiles_, item)) {
        Edits().renaming = false;
        SetLabelsEditable(lstFiles_, false);
    }
}

bool FrmMain::OnEditNotify(NMHDR* header, LRESULT& result) {
    switch (header->code) {
    case NM_CUSTOMDRAW: {
        if (!ChangesPending()) {
            return false;
        }
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
            result = CDRF_NOTIFYITEMDRAW;
            return true;
        }
        bool deleted = false;
        if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT ||
            !ShownRowPending(draw->nmcd.dwItemSpec, &deleted)) {
            result = CDRF_DODEFAULT;
            return true;
        }
        EditState& e = Edits();
        const auto font = reinterpret_cast<HFONT>(SendMessageW(lstFiles_, WM_GETFONT, 0, 0));
        if (!e.bold || e.marksFrom != font) {
            LOGFONTW base{};
            GetObjectW(font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT),
                       sizeof(base), &base);
            LOGFONTW bold = base;
            bold.lfWeight = FW_BOLD;
            LOGFONTW struck = base;
            struck.lfStrikeOut = TRUE;
            e.bold.reset(CreateFontIndirectW(&bold));
            e.struck.reset(CreateFontIndirectW(&struck));
            e.marksFrom = font;
        }
        SelectObject(draw->nmcd.hdc, deleted ? e.struck.get() : e.bold.get());
        if (deleted) {
            draw->clrText = GetSysColor(COLOR_GRAYTEXT);
        }
        result = CDRF_NEWFONT;
        return true;
    }
    case LVN_KEYDOWN: {
        const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
        const UINT command = key == VK_DELETE   ? IDM_DELETE
                             : key == VK_F2     ? IDM_RENAME
                             : key == VK_INSERT ? IDM_ADD_FILES
                                                : 0;
        if (command == 0 || (GetKeyState(VK_CONTROL) & 0x8000) ||
            (GetKeyState(VK_SHIFT) & 0x8000)) {
            return false;
        }
        RunCommand(static_cast<WORD>(command));
        result = 0;
        return true;
    }
    case LVN_BEGINLABELEDITW:
        // Only Rename edits a label: a slow click on a selected row does not.
        result = edits_ && edits_->renaming ? FALSE : TRUE;
        if (edits_) {
            edits_->renaming = false;
        }
        return true;
    case LVN_ENDLABELEDITW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        result = FALSE; // the rows are the window's own: the list keeps no text
        SetLabelsEditable(lstFiles_, false);
        const int item = info->item.iItem;
        if (!info->item.pszText || item < 0 || static_cast<std::size_t>(item) >= ShownRowCount() ||
            !CanEdit()) {
            return true;
        }
        const archive::LGPEntry& row = Rows()[RowAt(static_cast<std::size_t>(item))];
        std::string name;
        if (!archive::Cp1252FromWide(info->item.pszText, name)) {
            archive::EditResult refused;
            refused.status = archive::EditStatus::NameRule;
            refused.rule = archive::PackStatus::NotInCodePage;
            refused.subject = archive::Utf8FromCp1252(archive::ShownName(row));
            ShowEditRefusal(refused);
            return true;
        }
        if (name == archive::ShownName(row)) {
            return true;
        }
        const archive::EditResult renamed = Edits().pending.Rename(row.TableIndex, name);
        if (renamed.status != archive::EditStatus::Ok) {
            ShowEditRefusal(renamed);
            return true;
        }
        ShowPendingRows();
        return true;
    }
    default:
        return false;
    }
}

} // namespace tesserine::ui
