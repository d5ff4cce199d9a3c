// The program's one door to modal questions and to the shell's "open": message boxes,
// the folder browser, the open-file and save dialogs, ShellExecuteEx and "Open with". Tests install
// their own Prompts to see and answer what the program asks; the program installs SystemPrompts.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <string>
#include <vector>

namespace tesserine {

struct OpenDialogResult {
    short FileCount = 0;
    std::vector<std::wstring> FileNames; // one element after a choice
    std::wstring FolderPath;             // ends with a backslash after a choice
    bool Cancelled = true;
};

// What the caller puts into the open-file record before each call.
struct OpenDialogRequest {
    std::wstring Filter; // description\0pattern\0...\0\0
    std::wstring Title;
    std::wstring InitialFolder;
    bool MultiSelect = false; // several files may be chosen: FileNames holds each
};

// What the caller puts into the save dialog's record.
struct SaveDialogRequest {
    std::wstring Filter; // description\0pattern\0...\0\0
    std::wstring Title;
    std::wstring InitialFolder;
    std::wstring FileName;         // proposed in the name box
    std::wstring DefaultExtension; // added to a name typed without one; no dot
};

// What the shell made of an "open".
struct ShellResult {
    enum class Outcome { Opened, NoAssociation, Failed };
    Outcome outcome = Outcome::Opened;
    DWORD error = 0; // the system's error code when it failed
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // MessageBoxW semantics: returns the button pressed (IDOK ...).
    virtual int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption,
                            UINT type) = 0;
    // The chosen folder, or empty when cancelled.
    virtual std::wstring BrowseForFolder(HWND owner, const std::wstring& prompt,
                                         const std::wstring& initialFolder) = 0;
    virtual OpenDialogResult ShowOpenDialog(HWND owner, const OpenDialogRequest& request) = 0;
    // The full path chosen in the save dialog (a file there already was confirmed), or
    // empty when cancelled.
    virtual std::wstring ShowSaveDialog(HWND owner, const SaveDialogRequest& request) = 0;
    // ShellExecuteExW(owner, "open", target, no parameters, current folder, show).
    virtual ShellResult ShellOpen(HWND owner, const std::wstring& target) = 0;
    // The shell's "Open with" dialog for a file; false when it could not be shown.
    virtual bool OpenWith(HWND owner, const std::wstring& file) = 0;
};

// Message boxes and the shell only; its dialogs answer "cancelled". The window layer
// derives the real dialogs from it.
class BasicPrompts : public Prompts {
public:
    int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption,
                    UINT type) override;
    std::wstring BrowseForFolder(HWND owner, const std::wstring& prompt,
                                 const std::wstring& initialFolder) override;
    OpenDialogResult ShowOpenDialog(HWND owner, const OpenDialogRequest& request) override;
    std::wstring ShowSaveDialog(HWND owner, const SaveDialogRequest& request) override;
    ShellResult ShellOpen(HWND owner, const std::wstring& target) override;
    bool OpenWith(HWND owner, const std::wstring& file) override;
};

// The Prompts in force for the process; never null (a BasicPrompts until one is installed).
Prompts& CurrentPrompts();
// Installs `prompts` (nullptr restores the basic one); returns the previous one.
Prompts* InstallPrompts(Prompts* prompts);

} // namespace tesserine

#endif
