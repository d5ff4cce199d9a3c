// File > New Archive from Folder: the core's pack of a chosen folder into a chosen file, a
// background run of the window with its progress and Cancel; the new archive is listed at
// its end.
#include "ui/frmMain.h"

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "archive/Pack.h"
#include "platform/Prompts.h"
#include "settings/WindowSettings.h"
#include "ui/CommandIds.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace {

constexpr wchar_t kPackPrompt[] = L"Choose the folder to pack into a new archive:";
constexpr wchar_t kArchiveFilter[] = L"FF7 Data Files (*.lgp)\0*.lgp\0All Files (*.*)\0*.*\0";
constexpr wchar_t kNewArchiveTitle[] = L"New Archive";

std::wstring WideFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()))
        .make_preferred()
        .wstring();
}

// The failure as the command line tells it: what it concerns, the core's text of the status.
std::wstring PackFailureText(const archive::PackResult& r, const std::filesystem::path& folder,
                             const std::filesystem::path& target) {
    using archive::PackStatus;
    const bool aboutFolder = r.status == PackStatus::FolderMissing ||
                             r.status == PackStatus::FolderUnreadable ||
                             r.status == PackStatus::TooManyEntries;
    std::wstring text = !r.subject.empty() ? (folder / WideFromUtf8(r.subject)).wstring()
                        : aboutFolder      ? folder.wstring()
                                           : target.wstring();
    text += L": " + WideFromUtf8(archive::PackStatusText(r.status));
    if (!r.other.empty()) {
        text += L" (" + WideFromUtf8(r.other) + L")";
    }
    if (!r.detail.empty()) {
        text += L": " + WideFromUtf8(r.detail);
    }
    return text;
}

} // namespace

// One pack: its folder and file, and what the worker leaves for the window to show.
struct PackRun {
    std::filesystem::path folder;
    std::filesystem::path target;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> count{0};
    std::atomic<std::size_t> done{0};
    std::mutex lock;      // guards relative
    std::string relative; // the file going in, UTF-8
    std::string shownRelative;
    std::size_t shownDone = SIZE_MAX;
    archive::PackResult result; // the worker's, read once it has ended
};

void FrmMain::NewArchiveCommand() {
    if (!CommandState(IDM_NEW_ARCHIVE).allowed || !lstFiles_) {
        return;
    }
    std::wstring folder =
        CurrentPrompts().BrowseForFolder(Handle(), kPackPrompt, settings::ExtractFolder());
    if (folder.empty() || !lstFiles_ || ExtractRunning()) {
        return;
    }
    // "C:\" stays a root; another folder loses its closing backslash.
    while (folder.size() > 3 && folder.back() == L'\\') {
        folder.pop_back();
    }
    const std::filesystem::path chosen(folder);
    SaveDialogRequest request;
    request.Filter.assign(kArchiveFilter, std::size(kArchiveFilter));
    request.Title = kNewArchiveTitle;
    request.InitialFolder = chosen.parent_path().wstring();
    if (chosen.has_filename()) {
        request.FileName = chosen.filename().wstring() + L".lgp";
    }
    request.DefaultExtension = L"lgp";
    const std::wstring target = CurrentPrompts().ShowSaveDialog(Handle(), request);
    if (target.empty() || !lstFiles_ || ExtractRunning()) {
        return;
    }

    auto run = std::make_shared<PackRun>();
    run->folder = chosen;
    run->target = std::filesystem::path(target);
    pack_ = run;
    EnableWindow(lstFiles_, FALSE);
    UpdateCommandStates();
    SendMessageW(prgExtract_, PBM_SETRANGE32, 0, 1);
    SendMessageW(prgExtract_, PBM_SETPOS, 0, 0);
    SetPanelText(statusBar_, 0, L"Reading " + folder + L"..");
    ShowWindow(cmdCancel_, SW_SHOWNA);
    ArrangeControls();

    BackgroundTask task;
    task.work = [run](const std::atomic<bool>& stop) {
        archive::PackCallbacks callbacks;
        callbacks.beforeEntry = [&run](std::size_t, std::size_t count,
                                       const std::string& relative) {
            run->count = count;
            std::lock_guard<std::mutex> hold(run->lock);
            run->relative = relative;
        };
        callbacks.afterEntry = [&run](std::size_t done, std::int64_t) { run->done = done; };
        callbacks.cancelled = [&stop] { return stop.load(); };
        run->result = archive::PackArchive(run->folder, run->target, {}, callbacks);
    };
    task.failed = [run] {
        run->result = {};
        run->result.status = archive::PackStatus::WriteFailed;
    };
    task.progress = [this] { ShowPackProgress(); };
    task.ended = [this] { FinishPack(); };
    if (!Background().Start(Handle(), std::move(task))) {
        run->result.status = archive::PackStatus::WriteFailed;
        FinishPack();
    }
}

void FrmMain::ShowPackProgress() {
    if (!pack_) {
        return;
    }
    PackRun& run = *pack_;
    std::string relative;
    {
        std::lock_guard<std::mutex> hold(run.lock);
        relative = run.relative;
    }
    if (!relative.empty() && relative != run.shownRelative) {
        run.shownRelative = relative;
        SetPanelText(statusBar_, 0, L"Packing " + WideFromUtf8(relative) + L"..");
    }
    const std::size_t done = run.done;
    if (done != run.shownDone && run.count > 0) {
        run.shownDone = done;
        SendMessageW(prgExtract_, PBM_SETRANGE32, 0, static_cast<LPARAM>(run.count.load()));
        SendMessageW(prgExtract_, PBM_SETPOS, static_cast<WPARAM>(done), 0);
    }
}

void FrmMain::FinishPack() {
    std::shared_ptr<PackRun> run = pack_;
    if (!run) {
        return;
    }
    ShowWindow(cmdCancel_, SW_HIDE);
    if (lstFiles_) {
        EnableWindow(lstFiles_, TRUE);
    }
    pack_.reset();
    UpdateCommandStates();
    ArrangeControls();

    const archive::PackResult& result = run->result;
    const std::wstring name = run->target.filename().wstring();
    if (closePending_) {
        closePending_ = false;
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
        return;
    }
    if (result.status == archive::PackStatus::Ok) {
        ListLGP(run->target.wstring());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - run->start).count();
        SetPanelText(
            statusBar_, 0,
            archive::WideFromCp1252(archive::PackClosingText(result.count, result.total, seconds)));
    } else if (result.status == archive::PackStatus::Cancelled) {
        SetPanelText(statusBar_, 0, L"Packing stopped; " + name + L" was not written");
    } else {
        SetPanelText(statusBar_, 0, L"Packing failed; " + name + L" was not written");
        CurrentPrompts().ShowMessage(Handle(),
                                     L"The archive could not be made.\n\n" +
                                         PackFailureText(result, run->folder, run->target),
                                     L"Error", MB_OK | MB_ICONSTOP);
    }
    FocusFileList();
}

} // namespace tesserine::ui
