#include "ui/SystemPrompts.h"

#include "ui/modComDlg.h"

namespace tesserine::ui {

std::wstring SystemPrompts::BrowseForFolder(HWND owner, const std::wstring& prompt,
                                            const std::wstring& initialFolder) {
    return modComDlg::BrowseForFolder(prompt, initialFolder, owner);
}

OpenDialogResult SystemPrompts::ShowOpenDialog(HWND owner, const OpenDialogRequest& request) {
    return modComDlg::ShowOpenDialog(owner, request);
}

std::wstring SystemPrompts::ShowSaveDialog(HWND owner, const SaveDialogRequest& request) {
    return modComDlg::ShowSaveDialog(owner, request);
}

} // namespace tesserine::ui
