#include "ui/frmFind.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <tuple>

#include "archive/Archive.h"
#include "archive/Find.h"
#include "archive/NamePattern.h"
#include "platform/Prompts.h"
#include "settings/WindowSettings.h"
#include "ui/CommandIds.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kHeadings[3] = {L"Archive", L"Name", L"Size (bytes)"};
constexpr int kColumnWidths[3] = {170, 330, 90}; // at 96 dots per inch

std::wstring Counted(std::size_t n, const wchar_t* one, const wchar_t* many) {
    return std::to_wstring(n) + L" " + (n == 1 ? one : many);
}

} // namespace

FrmFind::FrmFind(OpenFound open, std::function<void()> closed)
    : open_(std::move(open)), closed_(std::move(closed)) {}

FrmFind::~FrmFind() {
    // The worker reads this object's members: it ends before they go.
    Background().Stop();
    Background().Wait();
}

bool FrmFind::Open(HWND owner, const std::wstring& folder) {
    if (!RegisterClassOnce(kFindClassName, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))) {
        return false;
    }
    const int dpi = WindowDpi(owner);
    if (!Create(0, kFindClassName, L"Find in Archives", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                CW_USEDEFAULT, CW_USEDEFAULT, MulDiv(660, dpi, 96), MulDiv(460, dpi, 96), owner,
                nullptr)) {
        return false;
    }
    SetWindowTextW(folder_, folder.c_str());
    ShowWindow(Handle(), SW_SHOW);
    SetFocus(pattern_);
    return true;
}

HWND FrmFind::Child(const wchar_t* className, const wchar_t* text, DWORD style, int id,
                    DWORD exStyle) {
    HWND child = CreateChild(Handle(), className, text, WS_VISIBLE | style, RECT{}, id, exStyle);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 FALSE);
    return child;
}

bool FrmFind::OnCreate(LRESULT& result) {
    result = 0;
    dpi_ = WindowDpi(Handle());
    // Each label before its box, so that its access key reaches the box.
    labels_[0] = Child(WC_STATICW, L"Look &in:", SS_LEFT, -1);
    folder_ = Child(WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, IDC_FIND_FOLDER, WS_EX_CLIENTEDGE);
    browse_ = Child(WC_BUTTONW, L"&Browse...", WS_TABSTOP | BS_PUSHBUTTON, IDC_FIND_BROWSE);
    labels_[1] = Child(WC_STATICW, L"&Name:", SS_LEFT, -1);
    pattern_ =
        Child(WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, IDC_FIND_PATTERN, WS_EX_CLIENTEDGE);
    SendMessageW(pattern_, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(L"a Name or *.tex"));
    find_ = Child(WC_BUTTONW, L"&Find", WS_TABSTOP | BS_DEFPUSHBUTTON, IDC_FIND_START);
    list_ = Child(WC_LISTVIEWW, L"",
                  WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL,
                  IDC_FIND_RESULTS, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = c == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.pszText = const_cast<wchar_t*>(kHeadings[c]);
        column.cx = Scaled(kColumnWidths[c]);
        ListView_InsertColumn(list_, c, &column);
    }
    progress_ = Child(PROGRESS_CLASSW, nullptr, 0, IDC_FIND_PROGRESS);
    SendMessageW(progress_, PBM_SETRANGE32, 0, 100);
    cancel_ =
        Child(WC_BUTTONW, L"Cancel", WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, IDC_FIND_CANCEL);
    status_ = Child(STATUSCLASSNAMEW, L"", SBARS_SIZEGRIP, IDC_FIND_STATUS);
    SetStatus(L"Type a Name or a pattern such as *.tex, and choose Find.");
    return true;
}

bool FrmFind::OnSize(UINT state, int width, int height) {
    if (state == SIZE_MINIMIZED) {
        return true;
    }
    SendMessageW(status_, WM_SIZE, 0, 0);
    RECT bar{};
    GetWindowRect(status_, &bar);
    const int margin = Scaled(8), gap = Scaled(6), label = Scaled(60);
    const int button = Scaled(90), line = Scaled(23);
    const int boxLeft = margin + label;
    const int boxWidth = std::max(0, width - boxLeft - gap - button - margin);
    const int buttonLeft = width - margin - button;
    int top = margin;
    for (auto [caption, box, action] :
         {std::tuple{labels_[0], folder_, browse_}, std::tuple{labels_[1], pattern_, find_}}) {
        MoveWindow(caption, margin, top + Scaled(4), label - gap, line - Scaled(4), TRUE);
        MoveWindow(box, boxLeft, top, boxWidth, line, TRUE);
        MoveWindow(action, buttonLeft, top, button, line, TRUE);
        top += line + gap;
    }
    const int bottom = height - (bar.bottom - bar.top) - margin;
    const int rowTop = bottom - line;
    MoveWindow(list_, margin, top, std::max(0, width - 2 * margin), std::max(0, rowTop - gap - top),
               TRUE);
    MoveWindow(progress_, margin, rowTop + Scaled(3), std::max(0, buttonLeft - gap - margin),
               line - Scaled(6), TRUE);
    MoveWindow(cancel_, buttonLeft, rowTop, button, line, TRUE);
    return true;
}

bool FrmFind::TranslateKeys(MSG& msg) {
    HWND window = Handle();
    if (!window || (msg.hwnd != window && !IsChild(window, msg.hwnd))) {
        return false;
    }
    // Tab between the controls, Enter for Find or the chosen match, Esc for Cancel.
    return IsDialogMessageW(window, &msg) != FALSE;
}

bool FrmFind::OnCommand(WORD id, WORD code, HWND control) {
    (void)control;
    switch (id) {
    case IDOK:
        if (GetFocus() == list_) {
            const int item = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
            if (item >= 0) {
                OpenResult(static_cast<std::size_t>(item));
            }
        } else {
            StartSearch();
        }
        return true;
    case IDCANCEL:
        if (Searching()) {
            StopSearch();
        } else {
            PostMessageW(Handle(), WM_CLOSE, 0, 0);
        }
        return true;
    case IDC_FIND_START:
        if (code == BN_CLICKED) {
            StartSearch();
        }
        return true;
    case IDC_FIND_CANCEL:
        if (code == BN_CLICKED) {
            StopSearch();
        }
        return true;
    case IDC_FIND_BROWSE:
        if (code == BN_CLICKED) {
            BrowseFolder();
        }
        return true;
    default:
        return false;
    }
}

void FrmFind::BrowseFolder() {
    const std::wstring chosen = CurrentPrompts().BrowseForFolder(
        Handle(), L"Choose the folder whose archives are searched:", WindowText(folder_));
    if (!chosen.empty()) {
        SetWindowTextW(folder_, chosen.c_str());
    }
}

bool FrmFind::StartSearch() {
    if (Searching()) {
        return false;
    }
    const std::wstring folderText = WindowText(folder_);
    const std::wstring patternText = WindowText(pattern_);
    std::error_code ec;
    const fs::path folder(folderText);
    if (folderText.empty() || !fs::is_directory(folder, ec)) {
        SetStatus(folderText.empty() ? L"Choose a folder to look in."
                                     : L"\"" + folderText + L"\" is not a folder.");
        return false;
    }
    if (patternText.empty()) {
        SetStatus(L"Type a Name or a pattern such as *.tex.");
        return false;
    }
    std::string narrow;
    if (!archive::Cp1252FromWide(patternText, narrow)) {
        SetStatus(L"No entry name can hold \"" + patternText + L"\".");
        return false;
    }
    settings::RememberFindFolder(folderText);

    searched_ = folder;
    results_.clear();
    matches_ = unreadable_ = 0;
    {
        std::lock_guard lock(mutex_);
        pending_.clear();
        archivesDone_ = archivesTotal_ = 0;
        failed_ = false;
    }
    ListView_SetItemCountEx(list_, 0, 0);
    SendMessageW(progress_, PBM_SETPOS, 0, 0);

    BackgroundTask task;
    task.work = [this, folder, patterns = std::vector{archive::NamePattern(narrow)}](
                    const std::atomic<bool>& stop) {
        archive::ArchiveWalk walk = archive::ArchivesIn(folder);
        {
            std::lock_guard lock(mutex_);
            archivesTotal_ = walk.archives.size();
            for (const auto& problem : walk.problems) {
                pending_.push_back({problem.first, {}, L"this folder cannot be read"});
            }
        }
        if (stop) {
            return;
        }
        archive::FindInArchives(
            walk.archives, patterns, [&](std::size_t i, archive::ListResult& found) {
                std::lock_guard lock(mutex_);
                if (found.status != archive::Status::Ok) {
                    pending_.push_back({walk.archives[i],
                                        {},
                                        archive::WideFromCp1252(
                                            archive::StatusLine(found.status, "the archive"))});
                } else {
                    for (auto& row : found.entries) {
                        pending_.push_back({walk.archives[i], std::move(row), {}});
                    }
                }
                archivesDone_ = i + 1;
                return !stop;
            });
    };
    task.failed = [this] {
        std::lock_guard lock(mutex_);
        failed_ = true;
    };
    task.progress = [this] { ShowProgress(); };
    task.ended = [this] { ShowEnd(); };
    if (!Background().Start(Handle(), std::move(task))) {
        SetStatus(L"The search could not start.");
        return false;
    }
    EnableWindow(find_, FALSE);
    EnableWindow(cancel_, TRUE);
    SetStatus(L"Searching...");
    return true;
}

void FrmFind::StopSearch() {
    if (Searching()) {
        Background().Stop();
        SetStatus(L"Stopping...");
    }
}

void FrmFind::TakeFound() {
    std::vector<FoundEntry> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(pending_);
    }
    if (taken.empty()) {
        return;
    }
    for (FoundEntry& found : taken) {
        (found.problem.empty() ? matches_ : unreadable_) += 1;
        results_.push_back(std::move(found));
    }
    ListView_SetItemCountEx(list_, static_cast<int>(results_.size()), LVSICF_NOSCROLL);
}

void FrmFind::ShowProgress() {
    TakeFound();
    std::size_t done = 0, total = 0;
    {
        std::lock_guard lock(mutex_);
        done = archivesDone_;
        total = archivesTotal_;
    }
    SendMessageW(progress_, PBM_SETPOS, total ? static_cast<WPARAM>(done * 100 / total) : 0, 0);
    if (!Background().StopRequested()) {
        SetStatus(L"Searching: " + std::to_wstring(done) + L" of " +
                  Counted(total, L"archive", L"archives") + L", " +
                  Counted(matches_, L"entry", L"entries") + L" found");
    }
}

void FrmFind::ShowEnd() {
    TakeFound();
    std::size_t done = 0, total = 0;
    bool failed = false;
    {
        std::lock_guard lock(mutex_);
        done = archivesDone_;
        total = archivesTotal_;
        failed = failed_;
    }
    EnableWindow(find_, TRUE);
    EnableWindow(cancel_, FALSE);
    SendMessageW(progress_, PBM_SETPOS, done == total ? 100 : 0, 0);
    std::wstring text = Counted(matches_, L"entry", L"entries") + L" found in ";
    if (failed) {
        text = L"The search failed: " + text + std::to_wstring(done) + L" of " +
               Counted(total, L"archive", L"archives");
    } else if (Background().StopRequested() && done < total) {
        text = L"Stopped: " + text + std::to_wstring(done) + L" of " +
               Counted(total, L"archive", L"archives");
    } else {
        text += Counted(total, L"archive", L"archives");
    }
    if (unreadable_ != 0) {
        text += L"; " + std::to_wstring(unreadable_) + L" could not be read";
    }
    SetStatus(text);
}

void FrmFind::SetStatus(const std::wstring& text) {
    SetPanelText(status_, 0, text);
}

std::wstring FrmFind::StatusText() const {
    return StatusBarText(status_, 0);
}

std::wstring FrmFind::Cell(const FoundEntry& found, int column) const {
    switch (column) {
    case 0: {
        // Below the folder searched, as the user knows it.
        const fs::path relative = found.archive.lexically_relative(searched_);
        const bool below = !relative.empty() && *relative.begin() != L"..";
        return below ? relative.wstring() : found.archive.wstring();
    }
    case 1:
        return found.problem.empty() ? archive::WideFromCp1252(archive::ShownName(found.row))
                                     : L"(" + found.problem + L")";
    case 2:
        return found.problem.empty() ? archive::WideFromCp1252(archive::AddCommas(found.row.Size))
                                     : std::wstring();
    default:
        return {};
    }
}

void FrmFind::OpenResult(std::size_t index) {
    if (index >= results_.size() || !results_[index].problem.empty() || !open_) {
        return;
    }
    // A copy: opening may start another search or close this window.
    const FoundEntry found = results_[index];
    open_(found);
}

bool FrmFind::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != list_) {
        return false;
    }
    result = 0;
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        auto* item = &reinterpret_cast<NMLVDISPINFOW*>(header)->item;
        if ((item->mask & LVIF_TEXT) && item->iItem >= 0 &&
            static_cast<std::size_t>(item->iItem) < results_.size()) {
            const std::wstring text = Cell(results_[item->iItem], item->iSubItem);
            lstrcpynW(item->pszText, text.c_str(), item->cchTextMax);
        }
        return true;
    }
    case NM_DBLCLK: {
        const int item = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
        if (item >= 0) {
            OpenResult(static_cast<std::size_t>(item));
        }
        return true;
    }
    default:
        return false;
    }
}

bool FrmFind::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    (void)wParam, (void)lParam;
    if (message == WM_CLOSE) {
        // A search going ends with the window; its worker is waited for as the object goes.
        Background().Stop();
        DestroyWindow(Handle());
        result = 0;
        return true;
    }
    return false;
}

void FrmFind::OnDestroyed() {
    if (closed_) {
        closed_();
    }
    delete this;
}

} // namespace tesserine::ui
