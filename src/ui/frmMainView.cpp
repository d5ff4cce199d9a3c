// The quick view of the current row: a copy in the temporary folder, opened by the shell,
// after a question when the copy would run as a program.
#include "ui/frmMain.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>

#include "platform/File.h"
#include "platform/Prompts.h"

namespace tesserine::ui {

namespace {

constexpr wchar_t kViewFolder[] = L"C:\\Windows\\Temp\\";

// Types the shell runs instead of showing; AssocIsDangerous says no for all of them under
// Wine, so it cannot be the only test.
constexpr const wchar_t* kProgramExtensions[] = {
    L".exe", L".com", L".bat", L".cmd", L".scr", L".pif",       L".lnk", L".url",
    L".msi", L".msp", L".ps1", L".vbs", L".vbe", L".js",        L".jse", L".wsf",
    L".wsh", L".hta", L".cpl", L".reg", L".jar", L".appref-ms",
};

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

bool IsProgramName(const std::wstring& name) {
    // Windows drops trailing dots and blanks from a file name: "RUN.BAT." runs as well.
    std::wstring file = name;
    while (!file.empty() && (file.back() == L'.' || file.back() == L' ')) {
        file.pop_back();
    }
    std::size_t dot = file.find_last_of(L'.');
    if (dot == std::wstring::npos) {
        return false;
    }
    std::wstring extension = file.substr(dot);
    for (const wchar_t* program : kProgramExtensions) {
        if (CompareStringOrdinal(extension.c_str(), -1, program, -1, TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    return AssocIsDangerous(extension.c_str()) != FALSE;
}

void FrmMain::ViewCommand() {
    if (ExtractRunning() || CurrentLGP().empty() || !lstFiles_) {
        return;
    }
    int current = ListView_GetNextItem(lstFiles_, -1, LVNI_FOCUSED);
    if (current < 0 || static_cast<std::size_t>(current) >= Rows().size()) {
        ShowGenericError();
        return;
    }
    const archive::LGPEntry& row = Rows()[static_cast<std::size_t>(current)];
    const std::wstring name = archive::WideFromCp1252(archive::ShownName(row));
    if (IsProgramName(archive::WideFromCp1252(row.Name))) {
        std::wstring question = name + L" is a program. Running a program from an archive can "
                                       L"harm your computer. Run it?";
        if (CurrentPrompts().ShowMessage(Handle(), question, L"Tesserine",
                                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
            return;
        }
    }
    std::wstring written;
    archive::Status status =
        session_.View(static_cast<std::size_t>(current), std::filesystem::path(ViewFolder()),
                      [&written](const std::filesystem::path& path) { written = path.wstring(); });
    if (status != archive::Status::Ok) {
        ShowFailure(status);
        return;
    }
    ShellResult opened = CurrentPrompts().ShellOpen(Handle(), written);
    if (opened.outcome == ShellResult::Outcome::NoAssociation &&
        CurrentPrompts().OpenWith(Handle(), written)) {
        return;
    }
    if (opened.outcome != ShellResult::Outcome::Opened) {
        CurrentPrompts().ShowMessage(
            Handle(), name + L" could not be opened.\r\n\r\n" + SystemErrorWide(opened.error),
            L"Tesserine", MB_OK | MB_ICONEXCLAMATION);
    }
}

} // namespace tesserine::ui
