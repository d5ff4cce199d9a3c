// The program's real Prompts: message boxes and the shell's open from BasicPrompts, the
// folder browser and the open-file dialog from modComDlg.
#pragma once

#include "platform/Prompts.h"

namespace tesserine::ui {

class SystemPrompts : public BasicPrompts {
public:
    std::wstring BrowseForFolder(HWND owner, const std::wstring& prompt,
                                 const std::wstring& initialFolder) override;
    OpenDialogResult ShowOpenDialog(HWND owner, const OpenDialogRequest& request) override;
};

} // namespace tesserine::ui
