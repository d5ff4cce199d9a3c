// Extraction of the selected rows into a folder, run off the window's thread so that
// nothing the user opens meanwhile stalls it; and the message boxes of the archive commands.
#include "ui/frmMain.h"

#include <commctrl.h>

#include <shobjidl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/File.h"
#include "platform/Prompts.h"
#include "settings/Endpoints.h"
#include "settings/Settings.h"
#include "ui/Handles.h"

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

// One extraction run: its plan and folder, the worker that runs it, and what the worker
// leaves for the window to show.
struct ExtractionRun {
    explicit ExtractionRun(std::wstring f)
        : folder(std::move(f)), output(std::filesystem::path(folder)) {}

    std::wstring folder; // with its trailing backslash
    OutputFolder output; // taken once: the plan's name rule and the run's writes
    archive::ExtractPlan plan;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> done{0};
    std::mutex lock; // guards statusText
    std::string statusText;
    std::size_t shownDone = SIZE_MAX;
    std::string shownText;
    archive::ExtractRunResult result; // the worker's, read once it has ended
    ComPtr<ITaskbarList3> taskbar;
};

namespace {

constexpr UINT kRunEnded = WM_APP + 11;
constexpr UINT_PTR kProgressTimer = 11;
// 20 times a second: often enough to follow, never more than once a frame.
constexpr UINT kProgressPeriod = 50;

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
    if (extracting_ || !lstFiles_) {
        return;
    }
    std::wstring startFolder = settings::ReadSetting(settings::names::ExtractDir);
    std::wstring folder = CurrentPrompts().BrowseForFolder(Handle(), kExtractPrompt, startFolder);
    // The window may have closed while the browser was open: no run without it.
    if (currentLGP_.empty() || folder.empty() || !lstFiles_) {
        return;
    }
    // Rows of a file since replaced would name bytes of another one.
    if (!ListingIsCurrent()) {
        return;
    }
    if (folder.back() != L'\\') {
        folder += L'\\';
    }

    extracting_ = true;
    EnableWindow(lstFiles_, FALSE);
    UpdateCommandStates();

    // The plan comes first; a total beyond 32 bits ends the run before the progress bar
    // or the archive is touched.
    std::vector<std::size_t> selected;
    for (int i = ListView_GetNextItem(lstFiles_, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(lstFiles_, i, LVNI_SELECTED)) {
        selected.push_back(static_cast<std::size_t>(i));
    }
    auto run = std::make_shared<ExtractionRun>(folder);
    run->plan = session_.Plan(selected, run->output);
    if (run->plan.status == archive::Status::Ok) {
        SendMessageW(prgExtract_, PBM_SETRANGE32, 0, static_cast<LPARAM>(run->plan.rows.size()));
        SendMessageW(prgExtract_, PBM_SETPOS, 0, 0);
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITaskbarList3, run->taskbar.out())) &&
            FAILED(run->taskbar->HrInit())) {
            run->taskbar.reset();
        }
    }
    run_ = run;
    ShowWindow(cmdCancel_, SW_SHOWNA);
    ArrangeControls();
    SetTimer(Handle(), kProgressTimer, kProgressPeriod, nullptr);

    // The worker touches neither the window nor the session's rows; the commands that
    // would change them wait for the run's end.
    HWND window = Handle();
    run->worker = std::thread([this, run, window] {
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
        callbacks.cancelled = [&run] { return run->stop.load(); };
        try {
            run->result = session_.Run(run->plan, run->output, callbacks);
        } catch (...) {
            // Out of memory on the way: the run fails at the entry it was on, and the
            // window still hears of its end.
            run->result = FailedAt(run->plan, run->done);
        }
        PostMessageW(window, kRunEnded, 0, 0);
    });

    // Like a modal loop: the command returns once the run has ended.
    int quitCode = 0;
    bool quit = false;
    while (run_ == run) {
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            run->stop = true;
            continue;
        }
        if (!TranslateAccelerators(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (quit) {
        PostQuitMessage(quitCode);
    }
}

void FrmMain::StopExtraction() {
    if (run_) {
        run_->stop = true;
    }
}

void FrmMain::StopExtractionAndWait() {
    if (run_) {
        run_->stop = true;
        // The worker never waits on this thread, so the join ends with its current entry.
        if (run_->worker.joinable()) {
            run_->worker.join();
        }
    }
}

bool FrmMain::ExtractStopRequested() const {
    return run_ && run_->stop;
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
        std::wstring wide = archive::WideFromCp1252(text);
        SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wide.c_str()));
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
    KillTimer(Handle(), kProgressTimer);
    if (run->worker.joinable()) {
        run->worker.join();
    }
    ShowRunProgress();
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
        settings::WriteSetting(settings::names::ExtractDir, run->folder);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - run->start).count();
    std::wstring closing = archive::WideFromCp1252(archive::RunClosingText(result, seconds));
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(closing.c_str()));
    const auto renamed = archive::RenamedLines(run->plan, result.written);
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
    extracting_ = false;
    UpdateCommandStates();
    ArrangeControls(); // the progress bar takes back the Cancel button's place
    FocusFileList();

    if (closePending_) {
        closePending_ = false;
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
}

bool FrmMain::OnRunMessage(UINT message, WPARAM wParam) {
    if (message == kRunEnded) {
        FinishExtraction();
        return true;
    }
    if (message == WM_TIMER && wParam == kProgressTimer) {
        ShowRunProgress();
        return true;
    }
    return false;
}

} // namespace tesserine::ui
