// Tests run against the real registry: each starts without the program's settings and
// association keys and removes whatever it created, the game's key included.
#pragma once

#include "RecordingPrompts.h"
#include "TestRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace tesserine::settings::testing {

using testkit::RecordingPrompts;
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
