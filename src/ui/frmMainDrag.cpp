// Rows dragged out of the file list: the shell's virtual files, named by the extraction
// plan, so that nothing is written before the drop and only where the target puts it.
#include "ui/frmMain.h"

#include <memory>

#include "platform/Prompts.h"
#include "ui/DragOut.h"
#include "ui/EntryDataObject.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace {

std::wstring Lines(const std::vector<std::string>& lines) {
    return archive::WideFromCp1252(archive::RenamedSummary(lines));
}

} // namespace

void FrmMain::DragSelectedRows() {
    if (ExtractRunning() || CurrentLGP().empty() || !lstFiles_ || Rows().empty()) {
        return;
    }
    std::vector<std::size_t> chosen = SelectedRows(lstFiles_);
    for (std::size_t& item : chosen) {
        item = item < ShownRowCount() ? RowAt(item) : Rows().size();
    }
    // Changes not saved yet are not the archive's bytes to hand out (frmMainEdit.cpp).
    const std::vector<std::string> unsaved = LeaveOutPendingRows(chosen);
    if (!unsaved.empty()) {
        ShowLeftOutUnsaved(unsaved, chosen.empty());
    }
    if (chosen.empty() || !ListingIsCurrent()) {
        return;
    }
    archive::ExtractPlan plan = session_.PlanForShell(chosen);
    ShellFiles files = DescribeShellFiles(plan);
    std::vector<std::string> leftOut;
    for (std::size_t j : files.leftOut) {
        const archive::Status why =
            plan.refused[j] ? archive::Status::RefusedName : archive::Status::UnsafeName;
        leftOut.push_back(archive::StatusLine(why, archive::ShownName(plan.rows[j])));
    }

    const bool any = !files.files.empty();
    DWORD effect = DROPEFFECT_NONE;
    auto report = std::make_shared<DragReport>();
    if (any) {
        IDataObject* data =
            CreateEntryDataObject(std::move(plan), std::move(files), session_.Streams(), report);
        effect = dragHook_ ? dragHook_(data) : DragCopy(data, lstFiles_);
        data->Release();
    }
    // A drag given up wrote nothing, and there is nothing to tell of it.
    if (!leftOut.empty() && (!any || effect != DROPEFFECT_NONE)) {
        CurrentPrompts().ShowMessage(
            Handle(),
            L"These entries were left out, as their names or folders are not safe to write:\n\n" +
                Lines(leftOut),
            L"Tesserine", MB_OK | MB_ICONEXCLAMATION);
    }
    if (!unsaved.empty()) {
        ShowLeftOutUnsaved(unsaved, !any || effect != DROPEFFECT_NONE);
    }
    if (!report->failed.empty()) {
        CurrentPrompts().ShowMessage(Handle(),
                                     L"These entries could not be read from the archive:\n\n" +
                                         Lines(report->failed),
                                     L"Error", MB_OK | MB_ICONSTOP);
    }
}

} // namespace tesserine::ui
