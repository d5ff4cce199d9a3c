// Tests run against the real registry: each starts without the program's settings and
// association keys and removes whatever it created, the game's key included.
#pragma once

#include "TestRegistry.h"
#include "platform/Prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tesserine::settings::testing {

// Records every message box and answers OK.
class RecordingPrompts : public BasicPrompts {
public:
    struct Message {
        std::wstring text;
        std::wstring caption;
        UINT type;
    };
    int ShowMessage(HWND, const std::wstring& text, const std::wstring& caption,
                    UINT type) override {
        messages.push_back({text, caption, type});
        return IDOK;
    }
    std::vector<Message> messages;
};

namespace raw = testkit::raw;
using testkit::kSettingsSubkey;

class RegistryTest : public testkit::CleanRegistryTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the game's key in the 32-bit view for this test; false when one already
    // exists (a real installation), which the test must then leave alone.
    bool CreateGameKey(const std::wstring& appPath);

    RecordingPrompts prompts;

private:
    Prompts* previous_ = nullptr;
    bool ownsGameKey_ = false;
};

} // namespace tesserine::settings::testing
