// Prompts for tests that records every message box and answers OK; the dialogs answer
// "cancelled" and the shell's "open" is the basic one.
#pragma once

#include "platform/Prompts.h"

#include <string>
#include <vector>

namespace tesserine::testkit {

class RecordingPrompts : public BasicPrompts {
public:
    struct Message {
        std::wstring text;
        std::wstring caption;
        UINT type = 0;
    };
    int ShowMessage(HWND, const std::wstring& text, const std::wstring& caption,
                    UINT type) override {
        messages.push_back({text, caption, type});
        return IDOK;
    }
    std::vector<Message> messages;
};

} // namespace tesserine::testkit
