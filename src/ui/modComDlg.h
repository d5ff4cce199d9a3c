// The folder browser and the open-file dialog of the shell and the common dialogs, with
// the program's own preselection, centring and splitting of the answer.
#pragma once

#include "platform/Prompts.h"

#include <windows.h>

#include <string>

namespace tesserine::ui::modComDlg {

// The browser's initial folder as it is preselected: "C:" -> "C:\", "C:\Games\" ->
// "C:\Games"; texts shorter than two characters come back unchanged (never preselected).
std::wstring NormaliseInitialFolder(const std::wstring& folder);

// Shows the shell's folder browser rooted at the computer's drives, with `initialFolder`
// selected when it exists. Returns the chosen file-system folder (a drive root keeps its
// backslash), or empty on cancel. `owner` null means the program's active window.
std::wstring BrowseForFolder(const std::wstring& prompt, const std::wstring& initialFolder,
                             HWND owner = nullptr);

// Shows the open-file dialog, centred on the primary screen. The record behind it lives
// for the process, so the filter chosen last is preselected next time.
OpenDialogResult ShowOpenDialog(HWND owner, const OpenDialogRequest& request);

// Shows the save dialog, centred on the primary screen like the open dialog; asks before a
// file of the chosen name is replaced. The full path, or empty on cancel.
std::wstring ShowSaveDialog(HWND owner, const SaveDialogRequest& request);

// Splits the dialog's file buffer at the file name offset: folder with its backslash,
// and the name up to the first NUL.
OpenDialogResult SplitOpenAnswer(const std::wstring& buffer, size_t fileOffset);

// Where a window of `width` x `height` stands centred on a screen of the given size:
// halves are rounded to the even neighbour.
POINT CentredOrigin(int screenWidth, int screenHeight, int width, int height);

// The filter index the open-file record holds now (1-based; 0 before the first choice).
DWORD CurrentFilterIndex();

} // namespace tesserine::ui::modComDlg
