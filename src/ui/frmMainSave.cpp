// File > Save: the pending changes written by the core's edit in a background run of the
// window, with progress and Cancel, and the question that comes before they would be lost.
#include "ui/frmMainEdit.h"

#include "ui/frmMain.h"

#include <commctrl.h>

#include "platform/Prompts.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

bool FrmMain::SaveRunning() const {
    return edits_ && edits_->save != nullptr;
}

bool FrmMain::ResolvePendingChanges(const std::function<void()>& next) {
    if (!ChangesPending()) {
        return true;
    }
    if (SaveRunning()) {
        // What was asked for waits for the save under way, as it would after "Yes".
        if (!Edits().afterSave) {
            Edits().afterSave = next;
        }
        return false;
    }
    const std::wstring question =
        L"Save changes to " + archive::GrabFilename(Edits().pending.ArchivePath().wstring()) + L"?";
    const int answer = CurrentPrompts().ShowMessage(Handle(), question, L"Tesserine",
                                                    MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDNO) {
        ResetPendingEdits(Edits().editable);
        ShowPendingRows();
        return true;
    }
    if (answer == IDYES) {
        Edits().afterSave = next;
        SaveCommand();
    }
    return false;
}

BOOL FrmMain::QueryEndSession() {
    // A save under way ends first; the question follows if changes are still pending.
    if (SaveRunning()) {
        Background().Finish();
    }
    if (ResolvePendingChanges(nullptr)) {
        return TRUE;
    }
    if (SaveRunning()) {
        Background().Finish();
    }
    return ChangesPending() ? FALSE : TRUE;
}

void FrmMain::SaveCommand() {
    EditState& e = Edits();
    if (!ChangesPending() || ExtractRunning() || !lstFiles_) {
        e.afterSave = nullptr;
        return;
    }
    // The changes name entries by their place in the table that was listed.
    if (session_.ChangedSinceListed()) {
        e.afterSave = nullptr;
        CurrentPrompts().ShowMessage(Handle(),
                                     archive::GrabFilename(CurrentLGP()) +
                                         L" has changed since it was listed. The changes cannot "
                                         L"be saved to it.",
                                     L"Tesserine", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    auto run = std::make_shared<SaveRun>();
    run->changes = e.pending;
    e.save = run;
    EnableWindow(lstFiles_, FALSE);
    UpdateCommandStates();
    SendMessageW(prgExtract_, PBM_SETRANGE32, 0, 1);
    SendMessageW(prgExtract_, PBM_SETPOS, 0, 0);
    ShowWindow(cmdCancel_, SW_SHOWNA);
    ArrangeControls();

    BackgroundTask task;
    task.work = [this, run](const std::atomic<bool>& stop) {
        archive::EditCallbacks callbacks;
        callbacks.beforeEntry = [this, &run](std::size_t index, std::size_t count,
                                             const std::string& name) {
            if (runObserver_) {
                runObserver_(index);
            }
            {
                std::lock_guard<std::mutex> hold(run->lock);
                run->name = name;
            }
            run->count = count;
            run->done = index;
        };
        callbacks.cancelled = [&stop] { return stop.load(); };
        archive::ArchiveEdit edit = run->changes.Edit();
        run->result = edit.Apply({}, callbacks);
    };
    task.failed = [run] {
        run->result = {};
        run->result.status = archive::EditStatus::WriteFailed;
    };
    task.progress = [this] { ShowSaveProgress(); };
    task.ended = [this] { FinishSave(); };
    if (!Background().Start(Handle(), std::move(task))) {
        run->result.status = archive::EditStatus::WriteFailed;
        FinishSave();
    }
}

void FrmMain::ShowSaveProgress() {
    if (!SaveRunning()) {
        return;
    }
    SaveRun& run = *edits_->save;
    std::string name;
    {
        std::lock_guard<std::mutex> hold(run.lock);
        name = run.name;
    }
    if (!name.empty()) {
        SetPanelText(statusBar_, 0, L"Saving " + WideFromUtf8(name) + L"..");
    }
    const std::size_t done = run.done;
    if (done != run.shownDone) {
        run.shownDone = done;
        SendMessageW(prgExtract_, PBM_SETRANGE32, 0, static_cast<LPARAM>(run.count.load()));
        SendMessageW(prgExtract_, PBM_SETPOS, static_cast<WPARAM>(done), 0);
    }
}

void FrmMain::FinishSave() {
    EditState& e = Edits();
    std::shared_ptr<SaveRun> run = e.save;
    if (!run) {
        return;
    }
    ShowWindow(cmdCancel_, SW_HIDE);
    e.save.reset();
    if (lstFiles_) {
        EnableWindow(lstFiles_, TRUE);
    }
    SendMessageW(prgExtract_, PBM_SETPOS, 0, 0);
    ArrangeControls();
    UpdateCommandStates();
    std::function<void()> next = std::move(e.afterSave);
    e.afterSave = nullptr;

    archive::EditResult& result = run->result;
    if (result.status == archive::EditStatus::Ok) {
        // The archive as it now is: the table the edit wrote and read back in its check,
        // without reading every entry again.
        const std::wstring path = CurrentLGP();
        session_.Adopt(std::filesystem::path(path), std::move(result.table));
        ResetPendingEdits(true);
        ShowRows();
        ShowListed(path);
        SetPanelText(statusBar_, 0, WideFromUtf8(archive::EditClosingText(result)));
    } else if (result.status == archive::EditStatus::Cancelled) {
        next = nullptr;
        SetPanelText(statusBar_, 0,
                     L"Save cancelled; " + archive::GrabFilename(CurrentLGP()) +
                         L" was not changed.");
    } else {
        next = nullptr;
        SetPanelText(statusBar_, 0, L"Save failed.");
        ShowEditRefusal(result);
    }
    FocusFileList();
    if (closePending_) {
        closePending_ = false;
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
    } else if (next) {
        next();
    }
}

} // namespace tesserine::ui
