// Tesserine.exe started as a user starts it, in a process of its own, and what a test
// reads of its windows from outside.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace tesserine::e2e {

// The program's path as Windows names it (the build gives a host path; Wine shows the
// host's root as Z:).
std::wstring ProgramPath();

class RunningProgram {
public:
    // Starts the program with `arguments` behind its quoted path.
    explicit RunningProgram(const std::wstring& arguments);
    ~RunningProgram(); // ends a process that is still there
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return process_ != nullptr; }
    HANDLE Process() const { return process_; }
    // The visible main window, once the program shows it; null when it never does.
    HWND WaitForMainWindow();
    // The first visible dialog of the program for which `accept` says yes, within
    // `milliseconds`; null when none comes.
    HWND WaitForDialog(bool (*accept)(HWND), DWORD milliseconds);
    // Closes the main window through itself and waits for the process; its exit code, or
    // -1 when it had to be ended.
    int CloseAndWait();

private:
    HANDLE process_ = nullptr;
    DWORD processId_ = 0;
    HWND main_ = nullptr;
};

// The text of a tree view item of another process.
std::wstring TreeItemText(HANDLE process, HWND tree, HTREEITEM item);
// The texts from the tree's top item down to the selected one; empty when none is selected.
std::vector<std::wstring> SelectedTreePath(HANDLE process, HWND tree);

std::wstring WindowText(HWND window);

} // namespace tesserine::e2e
