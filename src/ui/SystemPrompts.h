// The program's real Prompts: message boxes and the shell's open from BasicPrompts, the
// folder browser, the open-file and the save dialog from modComDlg.
#pragma once

#include "platform/Prompts.h"

namespace tesserine::ui {

class SystemPrompts : public BasicPrompts {
public:
    std::wstring BrowseForFolder(HWND owner, const std::wstring& prompt,
                                 const std::wstring& initialFolder) override;
    OpenDialogResult ShowOpenDialog(HWND owner, const OpenDialogRequest& request) override;
    std::wstring ShowSaveDialog(HWND owner, const SaveDialogRequest& request) override;
};

} // namespace tesserine::ui
