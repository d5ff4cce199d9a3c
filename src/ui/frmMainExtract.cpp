// Extraction of the selected rows into a folder, and the quick view of the current row.
#include "ui/frmMain.h"

#include <commctrl.h>

#include <chrono>

#include "platform/File.h"
#include "platform/Prompts.h"
#include "settings/Endpoints.h"
#include "settings/Settings.h"

namespace tesserine::ui {

namespace {

constexpr wchar_t kExtractPrompt[] = L"Choose the directory to extract the selected files to:";
constexpr wchar_t kViewFolder[] = L"C:\\Windows\\Temp\\";

// A folder that exists and takes a new file.
bool FolderWritable(const std::wstring& folder) {
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    wchar_t probe[MAX_PATH + 16] = {};
    if (!GetTempFileNameW(folder.c_str(), L"tsr", 0, probe)) {
        return false;
    }
    DeleteFileW(probe);
    return true;
}

// The fixed temporary folder, or the user's own where that one is missing or read-only.
std::wstring ViewFolder() {
    if (FolderWritable(kViewFolder)) {
        return kViewFolder;
    }
    wchar_t buffer[MAX_PATH + 2] = {};
    DWORD n = GetTempPathW(static_cast<DWORD>(std::size(buffer)), buffer);
    if (n == 0 || n >= std::size(buffer)) {
        return kViewFolder;
    }
    return buffer;
}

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

    // The plan comes first; a total beyond 32 bits ends the run before the progress bar
    // or the archive is touched.
    std::vector<std::size_t> selected;
    for (int i = ListView_GetNextItem(lstFiles_, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(lstFiles_, i, LVNI_SELECTED)) {
        selected.push_back(static_cast<std::size_t>(i));
    }
    OutputFolder output{std::filesystem::path(folder)};
    const archive::ExtractPlan plan = session_.Plan(selected, output);
    if (plan.status == archive::Status::Ok) {
        SendMessageW(prgExtract_, PBM_SETRANGE32, 0, static_cast<LPARAM>(plan.rows.size()));
        SendMessageW(prgExtract_, PBM_SETPOS, 0, 0);
    }
    archive::ExtractCallbacks callbacks;
    callbacks.beforeEntry = [this](std::size_t, const std::string& statusText) {
        PumpPendingMessages();
        std::wstring text = archive::WideFromCp1252(statusText);
        SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    };
    callbacks.afterEntry = [this](std::size_t done) {
        SendMessageW(prgExtract_, PBM_SETPOS, static_cast<WPARAM>(done), 0);
    };
    const archive::ExtractRunResult run = session_.Run(plan, output, callbacks);

    if (run.status != archive::Status::Ok) {
        ShowFailure(run.status);
    }
    // A corrupt archive leaves the chosen folder unremembered; every run ends with its
    // closing line, timed until any error box has been answered.
    if (archive::MessageFor(run.status).box != archive::MessageBox::CorruptEntry) {
        settings::WriteSetting(settings::names::ExtractDir, folder);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::wstring closing = archive::WideFromCp1252(archive::RunClosingText(run, seconds));
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(closing.c_str()));
    const auto renamed = archive::RenamedLines(plan, run.written);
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
    extracting_ = false;
    UpdateCommandStates();

    if (closePending_) {
        closePending_ = false;
        PostMessageW(Handle(), WM_CLOSE, 0, 0);
    }
}

void FrmMain::ViewCommand() {
    if (extracting_ || currentLGP_.empty() || !lstFiles_) {
        return;
    }
    int current = ListView_GetNextItem(lstFiles_, -1, LVNI_FOCUSED);
    if (current < 0 || static_cast<std::size_t>(current) >= Rows().size()) {
        ShowGenericError();
        return;
    }
    HWND owner = Handle();
    archive::Status status = archive::ViewEntry(
        std::filesystem::path(currentLGP_), Rows()[static_cast<std::size_t>(current)],
        std::filesystem::path(ViewFolder()), [owner](const std::filesystem::path& written) {
            CurrentPrompts().ShellOpen(owner, written.wstring());
        });
    if (status != archive::Status::Ok) {
        ShowFailure(status);
    }
}

} // namespace tesserine::ui
