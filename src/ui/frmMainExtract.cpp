// Extraction of the selected rows into a folder, and the message boxes of the archive commands.
#include "ui/frmMain.h"

#include <commctrl.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "platform/File.h"
#include "platform/Prompts.h"
#include "settings/Endpoints.h"
#include "settings/Settings.h"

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

void FrmMain::PumpPendingMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Leave it for the message loop that owns it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (!TranslateAccelerators(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void FrmMain::ExtractCommand() {
    if (extracting_ || !lstFiles_) {
        return;
    }
    std::wstring startFolder = settings::ReadSetting(settings::names::ExtractDir);
    std::wstring folder = CurrentPrompts().BrowseForFolder(Handle(), kExtractPrompt, startFolder);
    if (currentLGP_.empty() || folder.empty()) {
        return;
    }
    if (folder.back() != L'\\') {
        folder += L'\\';
    }

    const auto start = std::chrono::steady_clock::now();
    extracting_ = true;
    EnableWindow(lstFiles_, FALSE);
    UpdateCommandStates();

    // The selection and its total come first; a total beyond 32 bits ends the run before
    // the progress bar or the archive is touched, with the count and total gathered so far.
    std::vector<archive::LGPEntry> selected;
    std::int64_t total = 0;
    bool totalFits = true;
    for (int i = ListView_GetNextItem(lstFiles_, -1, LVNI_SELECTED); i >= 0 && totalFits;
         i = ListView_GetNextItem(lstFiles_, i, LVNI_SELECTED)) {
        if (static_cast<std::size_t>(i) < rows_.size()) {
            const archive::LGPEntry& row = rows_[static_cast<std::size_t>(i)];
            selected.push_back(row);
            const std::int64_t sum = total + row.Size;
            totalFits = sum >= std::numeric_limits<std::int32_t>::min() &&
                        sum <= std::numeric_limits<std::int32_t>::max();
            if (totalFits) {
                total = sum;
            }
        }
    }
    archive::ExtractRunResult run;
    run.status = archive::Status::NumberTooLarge;
    run.count = selected.size();
    run.total = total;
    if (totalFits) {
        SendMessageW(prgExtract_, PBM_SETRANGE32, 0, static_cast<LPARAM>(selected.size()));
        SendMessageW(prgExtract_, PBM_SETPOS, 0, 0);

        archive::ExtractCallbacks callbacks;
        callbacks.beforeEntry = [this](std::size_t, const std::string& statusText) {
            PumpPendingMessages();
            std::wstring text = WideFromAnsi(statusText);
            SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
        };
        callbacks.afterEntry = [this](std::size_t done) {
            SendMessageW(prgExtract_, PBM_SETPOS, static_cast<WPARAM>(done), 0);
        };
        run = archive::ExtractRun(std::filesystem::path(currentLGP_), selected,
                                  std::filesystem::path(folder), callbacks);
    }

    if (run.status == archive::Status::Corrupt) {
        ShowCorruptEntry();
    } else {
        if (run.status != archive::Status::Ok) {
            ShowGenericError();
        }
        settings::WriteSetting(settings::names::ExtractDir, folder);
        // The time runs until the closing steps, after any error box has been answered.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::wstring closing =
            WideFromAnsi(archive::ExtractClosingText(run.count, run.total, seconds));
        SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(closing.c_str()));
    }
    if (lstFiles_) {
        EnableWindow(lstFiles_, TRUE);
    }
    extracting_ = false;
    UpdateCommandStates();

    if (closePending_) {
        closePending_ = false;
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
}

} // namespace tesserine::ui
