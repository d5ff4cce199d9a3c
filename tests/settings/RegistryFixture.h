// Tests run against the real registry: each starts without the program's settings and
// association keys and removes whatever it created.
#pragma once

#include "platform/Prompts.h"

#include <gtest/gtest.h>

#include <optional>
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

// Direct registry access, independent of the code under test.
namespace raw {
bool KeyExists(HKEY root, const std::wstring& subkey, REGSAM view = 0);
void SetValue(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD type,
              const void* data, DWORD bytes, REGSAM view = 0);
void SetText(HKEY root, const std::wstring& subkey, const std::wstring& name,
             const std::wstring& text, REGSAM view = 0);
// The value's data as characters (terminating zero included when stored), or nothing.
std::optional<std::wstring> Data(HKEY root, const std::wstring& subkey, const std::wstring& name);
void DeleteTree(HKEY root, const std::wstring& subkey, REGSAM view = 0);
} // namespace raw

inline constexpr wchar_t kSettingsSubkey[] = L"Software\\Quillsmith\\Tesserine";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the game's key in the 32-bit view for this test; false when one already
    // exists (a real installation), which the test must then leave alone.
    bool CreateGameKey(const std::wstring& appPath);

    RecordingPrompts prompts;

private:
    void Clean();
    Prompts* previous_ = nullptr;
    bool ownsGameKey_ = false;
};

} // namespace tesserine::settings::testing
