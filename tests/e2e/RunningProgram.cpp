/*
 * Starts the program, finds its windows from outside by polling the desktop's top-level windows
 * for its process id, and ends it with WM_CLOSE or, failing that, by force. WaitForMainWindow has
 * to succeed before CloseAndWait, because only the handle it stores in main_ lets CloseAndWait ask
 * for a close. The tree functions read another process's control, with a block of memory allocated
 * over there for the text.
 */
#include "RunningProgram.h"

#include "StartProcess.h"

#include <commctrl.h>

#include <algorithm>

namespace tesserine::e2e {

// Widens byte by byte, which is right for ASCII paths only. The drive test looks for a leading
// slash and so must come before the slashes are turned.
std::wstring ProgramPath() {
    std::string path = TESSERINE_EXE;
    std::wstring wide(path.begin(), path.end());
    if (!wide.empty() && wide.front() == L'/') {
        wide = L"Z:" + wide;
    }
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

RunningProgram::RunningProgram(const std::wstring& arguments) {
    std::wstring program = ProgramPath();
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) {
        commandLine += L" " + arguments;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // The process handle is kept until the destructor; while it is open, Windows does not give the
    // id to another process, so matching windows by id stays sound.
    if (testkit::StartProcess(program.c_str(), commandLine, FALSE, 0, startup, info)) {
        CloseHandle(info.hThread);
        process_ = info.hProcess;
        processId_ = info.dwProcessId;
    }
}

RunningProgram::~RunningProgram() {
    if (!process_) {
        return;
    }
    // A wait of 0 only asks whether the process has ended. TerminateProcess returns before the end
    // is complete, hence the second wait.
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
}

namespace {

struct Search {
    DWORD processId;
    bool (*accept)(HWND);
    HWND found = nullptr;
};

// Sees the desktop's top-level windows, including those of other programs. accept comes last, so
// it is called only for visible windows of the wanted process.
BOOL CALLBACK Visit(HWND hwnd, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == search->processId && IsWindowVisible(hwnd) && search->accept(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

bool IsMainWindow(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return std::wstring(name) == L"TesserineMain";
}

} // namespace

// Looks before it checks the clock, so even 0 milliseconds gives one search. A process that has
// ended cuts the wait short.
HWND RunningProgram::WaitForDialog(bool (*accept)(HWND), DWORD milliseconds) {
    Search search{processId_, accept};
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (process_ && !search.found) {
        EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
        if (search.found || GetTickCount64() > end ||
            WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
            break;
        }
        Sleep(50);
    }
    return search.found;
}

// Only a found window is remembered; after a null result the next call waits anew.
HWND RunningProgram::WaitForMainWindow() {
    // Generous: a cold Wine prefix starts slowly. Not a measure of anything.
    if (!main_) {
        main_ = WaitForDialog(IsMainWindow, 120000);
    }
    return main_;
}

// Without a known main window nothing is posted, and this just waits up to two minutes for the
// process to end by itself. It also returns -1 when the program was not started.
int RunningProgram::CloseAndWait() {
    if (!process_) {
        return -1;
    }
    if (main_) {
        PostMessageW(main_, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(process_, 120000) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 10000);
        return -1;
    }
    DWORD code = 1;
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
}

std::wstring TreeItemText(HANDLE process, HWND tree, HTREEITEM item) {
    // The item's record and its text buffer live in the other process, where the tree
    // view reads and writes them.
    constexpr int kChars = 520;
    // One block holds the record with the text right behind it, 1,040 bytes for 520 characters.
    // TVITEMW contains pointers, so both processes need the same pointer size.
    const SIZE_T size = sizeof(TVITEMW) + kChars * sizeof(wchar_t);
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!remote) {
        return {};
    }
    TVITEMW record{};
    record.mask = TVIF_TEXT | TVIF_HANDLE;
    record.hItem = item;
    // An address in the other process, to be followed only there; here it is just a number.
    record.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
    record.cchTextMax = kChars;
    std::wstring text;
    DWORD_PTR answer = 0;
    // Copy the record over, let the tree fill in the text, copy the text back. If a step fails,
    // the result stays empty.
    if (WriteProcessMemory(process, remote, &record, sizeof(record), nullptr) &&
        SendMessageTimeoutW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote),
                            SMTO_ABORTIFHUNG, 5000, &answer) &&
        answer) {
        wchar_t buffer[kChars] = {};
        if (ReadProcessMemory(process, remote + sizeof(TVITEMW), buffer, sizeof(buffer), nullptr)) {
            buffer[kChars - 1] = L'\0';
            text = buffer;
        }
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return text;
}

// Climbs from the selected item to its parents, putting each text in front: f, then d e, then C:
// gives {C:, d e, f}. Item handles travel as plain values and need no remote memory.
std::vector<std::wstring> SelectedTreePath(HANDLE process, HWND tree) {
    std::vector<std::wstring> path;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    while (item) {
        path.insert(path.begin(), TreeItemText(process, tree, item));
        item = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(item)));
    }
    return path;
}

std::wstring WindowText(HWND window) {
    wchar_t buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

} // namespace tesserine::e2e
