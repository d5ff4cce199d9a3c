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

// Types the shell runs instead of showing, or that run code when opened: Windows' own list
// of dangerous types (the Attachment Manager's high-risk types) and a few later ones.
// AssocIsDangerous says no for all of them under Wine, so it cannot be the only test.
constexpr const wchar_t* kProgramExtensions[] = {
    L".ade", L".adp",    L".app",      L".appref-ms", L".asp",    L".bas",     L".bat",     L".cer",
    L".chm", L".cmd",    L".cnt",      L".com",       L".cpl",    L".crt",     L".csh",     L".der",
    L".exe", L".fxp",    L".gadget",   L".hlp",       L".hpj",    L".hta",     L".inf",     L".ins",
    L".isp", L".its",    L".jar",      L".js",        L".jse",    L".ksh",     L".lnk",     L".mad",
    L".maf", L".mag",    L".mam",      L".maq",       L".mar",    L".mas",     L".mat",     L".mau",
    L".mav", L".maw",    L".mda",      L".mdb",       L".mde",    L".mdt",     L".mdw",     L".mdz",
    L".msc", L".msh",    L".msh1",     L".msh2",      L".mshxml", L".msh1xml", L".msh2xml", L".msi",
    L".msp", L".mst",    L".ops",      L".pcd",       L".pif",    L".plg",     L".prf",     L".prg",
    L".ps1", L".ps1xml", L".ps2",      L".ps2xml",    L".psc1",   L".psc2",    L".pst",     L".reg",
    L".scf", L".scr",    L".sct",      L".shb",       L".shs",    L".tmp",     L".url",     L".vb",
    L".vbe", L".vbs",    L".vsmacros", L".vsw",       L".ws",     L".wsc",     L".wsf",     L".wsh",
    L".xnk",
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
    if (!ListingIsCurrent()) {
        return;
    }
    int current = ListView_GetNextItem(lstFiles_, -1, LVNI_FOCUSED);
    if (current < 0 || static_cast<std::size_t>(current) >= ShownRowCount()) {
        ShowGenericError();
        return;
    }
    const std::size_t position = RowAt(static_cast<std::size_t>(current));
    const archive::LGPEntry& row = Rows()[position];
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
    const auto launch = [&written](const std::filesystem::path& path) { written = path.wstring(); };
    archive::LGPEntry now = row;
    const std::filesystem::path source = PendingSource(now);
    archive::Status status =
        !PendingBytes(row) ? session_.View(position, std::filesystem::path(ViewFolder()), launch)
        : source.empty()   ? archive::Status::ReadFailed
                           : archive::ViewEntry(session_.ArchivePath(), now,
                                                std::filesystem::path(ViewFolder()), launch, source);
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
