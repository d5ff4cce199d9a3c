// Tools, Verify Archive: the report of CurrentLGP in its own window, and its closing line
// in the status bar.
#include "ui/frmMain.h"
#include "ui/WindowHelpers.h"

#include <commctrl.h>

#include "archive/Verify.h"
#include "ui/frmVerify.h"

namespace tesserine::ui {

void FrmMain::VerifyCommand() {
    if (ExtractRunning() || CurrentLGP().empty() || !archiveCommandsEnabled_) {
        return;
    }
    const auto result = archive::VerifyArchive(session_.ArchivePath());
    if (result.status != archive::Status::Ok) {
        ShowGenericError();
        return;
    }
    const std::wstring file = archive::GrabFilename(CurrentLGP());
    const std::wstring closing = archive::VerifyClosingText(result, std::wstring_view(file));
    ShowVerifyReport(Handle(), file, result, closing);
    const std::wstring status = result.findings.empty() ? L"Verified: no problems found" : closing;
    SetPanelText(statusBar_, 0, status);
}

} // namespace tesserine::ui
