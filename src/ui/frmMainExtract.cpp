// Extraction of the selected rows into a folder, a background run of the window so that
// nothing the user opens meanwhile stalls it; and the message boxes of the archive commands.
#include "ui/frmMain.h"

#include <commctrl.h>

#include <shobjidl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/File.h"
#include "platform/Prompts.h"
#include "settings/Endpoints.h"
#include "settings/WindowSettings.h"
#include "ui/CommandIds.h"
#include "ui/Handles.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace {

constexpr wchar_t kExtractPrompt[] = L"Choose the directory to extract the selected files to:";
} // namespace

void FrmMain::ShowGenericError() {
    std::wstring text = L"An error has occurred! Please send a mail to ";
    text += kSupportMailAddress;
    text += L" with information on how to reproduce this error and I will look into it.";
    CurrentPrompts().ShowMessage(Handle(), text, L"Error", MB_OK | MB_ICONSTOP);
}

void FrmMain::ShowCorruptEntry() {
    CurrentPrompts().ShowMessage(Handle(), L"The LGP you are trying to extract from is corrupt!",
                                 L"Error", MB_OK | MB_ICONSTOP);
}

void FrmMain::ShowFailure(archive::Status status) {
    switch (archive::MessageFor(status).box) {
    case archive::MessageBox::CorruptEntry:
        ShowCorruptEntry();
        break;
    case archive::MessageBox::GenericError:
        ShowGenericError();
        break;
    case archive::MessageBox::None:
        break;
    }
}

// One extraction run: its plan and folder, and what the worker leaves for the window to show.
struct ExtractionRun {
    explicit ExtractionRun(std::wstring f)
        : folder(std::move(f)), output(std::filesystem::path(folder)) {}

    archive::Path archive; // CurrentLGP at the start: another may be asked for meanwhile
    std::wstring folder;   // with its trailing backslash
    OutputFolder output;   // taken once: the plan's name rule and the run's writes
    archive::ExtractPlan plan;
    std::wstring pendingNote; // the rows of pending changes left out
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::atomic<std::size_t> done{0};
    std::mutex lock; // guards statusText
    std::string statusText;
    std::size_t shownDone = SIZE_MAX;
    std::string shownText;
    archive::ExtractRunResult result; // the worker's, read once it has ended
    ComPtr<ITaskbarList3> taskbar;
};

namespace {

archive::ExtractRunResult FailedAt(const archive::ExtractPlan& plan, std::size_t done) {
    archive::ExtractRunResult result;
    result.status = archive::Status::WriteFailed;
    result.count = plan.rows.size();
    result.total = plan.total;
    for (std::size_t j = 0; j < done && j < plan.rows.size(); ++j) {
        result.writtenRows.push_back(j);
        result.writtenBytes += plan.rows[j].Size;
    }
    result.written = result.writtenRows.size();
    result.failedIndex = done;
    if (done < plan.rows.size()) {
        result.failedName = archive::ShownName(plan.rows[done]);
    }
    return result;
}

} // namespace

void FrmMain::ExtractCommand() {
    if (!CommandState(IDM_EXTRACT).allowed || !lstFiles_) {
        return;
    }
    std::wstring startFolder = settings::ExtractFolder();
    std::wstring folder = CurrentPrompts().BrowseForFolder(Handle(), kExtractPrompt, startFolder);
    // The window may have closed while the browser was open: no run without it.
    if (CurrentLGP().empty() || folder.empty() || !lstFiles_) {
        return;
    }
    // Rows of a file since replaced would name bytes of another one.
    if (!ListingIsCurrent()) {
        return;
    }
    if (folder.back() != L'\\') {
        folder += L'\\';
    }

    // The plan comes first; a total beyond 32 bits ends the run before the progress bar
    // or the archive is touched.
    auto run = std::make_shared<ExtractionRun>(folder);
    run->archive = session_.ArchivePath();
    std::vector<std::size_t> chosen = SelectedRows(lstFiles_);
    for (std::size_t& item : chosen) {
        item = item < ShownRowCount() ? RowAt(item) : Rows().size();
    }
    run->plan = PlanRows(chosen, run->output, run->pendingNote);
    run_ = run;
    EnableWindow(lstFiles_, FALSE);
    UpdateCommandStates();
    if (run->plan.status == archive::Status::Ok) {
        SendMessageW(prgExtract_, PBM_SETRANGE32, 0, static_cast<LPARAM>(run->plan.rows.size()));
        SendMessageW(prgExtract_, PBM_SETPOS, 0, 0);
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITaskbarList3, run->taskbar.out())) &&
            FAILED(run->taskbar->HrInit())) {
            run->taskbar.reset();
        }
    }
    ShowWindow(cmdCancel_, SW_SHOWNA);
    ArrangeControls();

    // The worker touches neither the window nor the session; the commands that would
    // change the rows wait for the run's end.
    BackgroundTask task;
    task.work = [this, run](const std::atomic<bool>& stop) {
        archive::ExtractCallbacks callbacks;
        callbacks.beforeEntry = [&run](std::size_t, const std::string& statusText) {
            std::lock_guard<std::mutex> hold(run->lock);
            run->statusText = statusText;
        };
        callbacks.afterEntry = [this, &run](std::size_t done) {
            run->done = done;
            if (runObserver_) {
                runObserver_(done);
            }
        };
        callbacks.cancelled = [&stop] { return stop.load(); };
        run->result = archive::ExtractRun(run->archive, run->plan, run->output, callbacks);
    };
    // The core fails the run itself when something throws inside; this is for the rest.
    task.failed = [run] { run->result = FailedAt(run->plan, run->done); };
    task.progress = [this] { ShowRunProgress(); };
    task.ended = [this] { FinishExtraction(); };
    if (!Background().Start(Handle(), std::move(task))) {
        run->result = FailedAt(run->plan, 0);
        FinishExtraction();
    }
}

void FrmMain::StopExtraction() {
    if (ExtractRunning()) {
        Background().Stop();
    }
}

void FrmMain::StopExtractionAndWait() {
    if (ExtractRunning()) {
        Background().Stop();
        Background().Wait();
    }
}

bool FrmMain::ExtractStopRequested() const {
    return ExtractRunning() && Background().StopRequested();
}

std::size_t FrmMain::ExtractEntriesDone() const {
    return run_ ? run_->done.load() : 0;
}

void FrmMain::ShowRunProgress() {
    if (!run_) {
        return;
    }
    ExtractionRun& run = *run_;
    std::string text;
    {
        std::lock_guard<std::mutex> hold(run.lock);
        text = run.statusText;
    }
    if (text != run.shownText) {
        run.shownText = text;
        SetPanelText(statusBar_, 0, archive::WideFromCp1252(text));
    }
    const std::size_t done = run.done;
    // A plan that cannot run leaves the progress bar as it was.
    if (done != run.shownDone && run.plan.status == archive::Status::Ok) {
        run.shownDone = done;
        SendMessageW(prgExtract_, PBM_SETPOS, static_cast<WPARAM>(done), 0);
        if (run.taskbar) {
            run.taskbar->SetProgressValue(Handle(), done, run.plan.rows.size());
        }
    }
}

void FrmMain::FinishExtraction() {
    std::shared_ptr<ExtractionRun> run = run_;
    if (!run) {
        return;
    }
    if (run->taskbar) {
        run->taskbar->SetProgressState(Handle(), TBPF_NOPROGRESS);
    }
    ShowWindow(cmdCancel_, SW_HIDE);

    const archive::ExtractRunResult& result = run->result;
    if (result.status != archive::Status::Ok) {
        ShowFailure(result.status);
    }
    // A corrupt archive leaves the chosen folder unremembered; every run ends with its
    // closing line, timed until any error box has been answered.
    if (archive::MessageFor(result.status).box != archive::MessageBox::CorruptEntry) {
        settings::RememberExtractFolder(run->folder);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - run->start).count();
    SetPanelText(statusBar_, 0,
                 archive::WideFromCp1252(archive::RunClosingText(result, seconds)) +
                     run->pendingNote);
    const auto renamed = archive::RenamedLines(run->plan, result);
    if (!renamed.empty()) {
        CurrentPrompts().ShowMessage(
            Handle(),
            L"These entries share their file name with another entry and were written as:\n\n" +
                archive::WideFromCp1252(archive::RenamedSummary(renamed)),
            L"Tesserine", MB_OK | MB_ICONINFORMATION);
    }
    if (lstFiles_) {
        EnableWindow(lstFiles_, TRUE);
    }
    run_.reset();
    UpdateCommandStates();
    ArrangeControls(); // the progress bar takes back the Cancel button's place
    FocusFileList();

    if (closePending_) {
        closePending_ = false;
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
}

} // namespace tesserine::ui
