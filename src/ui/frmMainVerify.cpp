// Tools, Verify Archive: the report of CurrentLGP in its own window, and its closing line
// in the status bar.
#include "ui/frmMain.h"

#include <commctrl.h>

#include "archive/Verify.h"
#include "ui/frmVerify.h"

namespace tesserine::ui {

void FrmMain::VerifyCommand() {
    if (extracting_ || currentLGP_.empty() || !archiveCommandsEnabled_) {
        return;
    }
    const auto result = archive::VerifyArchive(std::filesystem::path(currentLGP_));
    if (result.status != archive::Status::Ok) {
        ShowGenericError();
        return;
    }
    const std::wstring file = archive::GrabFilename(currentLGP_);
    const std::wstring closing =
        archive::WideFromCp1252(archive::VerifyCountsText(result)) + L" in " + file;
    ShowVerifyReport(Handle(), file, result, closing);
    const std::wstring status = result.findings.empty() ? L"Verified: no problems found" : closing;
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(status.c_str()));
}

} // namespace tesserine::ui
