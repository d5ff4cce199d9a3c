/*
 * Surrounds each registry test with recorded prompts and a cleanup that is itself checked. SetUp
 * swaps in the recorder, and TearDown puts the former prompts back before the recorder is
 * destroyed with the fixture. A game key is removed again just when this test created it.
 */
#include "RegistryFixture.h"

namespace tesserine::settings::testing {

namespace {
constexpr wchar_t kGameSubkey[] = L"Software\\Square Soft, Inc.\\Final Fantasy VII";
constexpr wchar_t kGameVendorSubkey[] = L"Software\\Square Soft, Inc.";
} // namespace

void RegistryTest::SetUp() {
    CleanRegistryTest::SetUp();
    previous_ = InstallPrompts(&prompts);
}

void RegistryTest::TearDown() {
    InstallPrompts(previous_);
    if (ownsGameKey_) {
        raw::DeleteTree(HKEY_LOCAL_MACHINE, kGameVendorSubkey, KEY_WOW64_32KEY);
    }
    CleanRegistryTest::TearDown();
    EXPECT_FALSE(raw::KeyExists(HKEY_CURRENT_USER, kSettingsSubkey));
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L".lgp"));
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L"Tesserine"));
}

bool RegistryTest::CreateGameKey(const std::wstring& appPath) {
    // The vendor key is tested, not the game's own, because TearDown deletes the vendor key as a
    // whole. Finding it in either registry view means that it belongs to someone else.
    if (raw::KeyExists(HKEY_LOCAL_MACHINE, kGameVendorSubkey, KEY_WOW64_32KEY) ||
        raw::KeyExists(HKEY_LOCAL_MACHINE, kGameVendorSubkey)) {
        return false;
    }
    // Set before the write, so that TearDown also clears up after a write that fails halfway.
    ownsGameKey_ = true;
    raw::SetText(HKEY_LOCAL_MACHINE, kGameSubkey, L"AppPath", appPath, KEY_WOW64_32KEY);
    return true;
}

} // namespace tesserine::settings::testing
