// The quick view of the current row: a copy in the temporary folder, opened by the shell.
#include "ui/frmMain.h"

#include <commctrl.h>

#include "platform/Prompts.h"

namespace tesserine::ui {

namespace {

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

void FrmMain::ViewCommand() {
    if (extracting_ || currentLGP_.empty() || !lstFiles_) {
        return;
    }
    int current = ListView_GetNextItem(lstFiles_, -1, LVNI_FOCUSED);
    if (current < 0 || static_cast<std::size_t>(current) >= rows_.size()) {
        ShowGenericError();
        return;
    }
    HWND owner = Handle();
    archive::Status status = archive::ViewEntry(
        std::filesystem::path(currentLGP_), rows_[static_cast<std::size_t>(current)],
        std::filesystem::path(ViewFolder()), [owner](const std::filesystem::path& written) {
            CurrentPrompts().ShellOpen(owner, written.wstring());
        });
    if (status == archive::Status::Corrupt) {
        ShowCorruptEntry();
    } else if (status != archive::Status::Ok) {
        ShowGenericError();
    }
}

} // namespace tesserine::ui
