#include "RegistryFixture.h"

namespace tesserine::settings::testing {

namespace raw {

bool KeyExists(HKEY root, const std::wstring& subkey, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

void SetValue(HKEY root, const std::wstring& subkey, const std::wstring& name, DWORD type,
              const void* data, DWORD bytes, REGSAM view) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetText(HKEY root, const std::wstring& subkey, const std::wstring& name,
             const std::wstring& text, REGSAM view) {
    SetValue(root, subkey, name, REG_SZ, text.c_str(),
             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), view);
}

std::optional<std::wstring> Data(HKEY root, const std::wstring& subkey, const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD bytes = 0;
    std::optional<std::wstring> result;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &bytes) == ERROR_SUCCESS) {
        std::wstring data(bytes / sizeof(wchar_t), L'\0');
        if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr,
                             reinterpret_cast<BYTE*>(data.data()), &bytes) == ERROR_SUCCESS) {
            result = data;
        }
    }
    RegCloseKey(key);
    return result;
}

void DeleteTree(HKEY root, const std::wstring& subkey, REGSAM view) {
    if (!KeyExists(root, subkey, view)) {
        return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
        RegDeleteTreeW(key, nullptr);
        RegCloseKey(key);
    }
    RegDeleteKeyExW(root, subkey.c_str(), view, 0);
}

} // namespace raw

namespace {
constexpr wchar_t kGameSubkey[] = L"Software\\Square Soft, Inc.\\Final Fantasy VII";
constexpr wchar_t kGameVendorSubkey[] = L"Software\\Square Soft, Inc.";
} // namespace

void RegistryTest::Clean() {
    raw::DeleteTree(HKEY_CURRENT_USER, kSettingsSubkey);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Quillsmith"); // only when left empty
    raw::DeleteTree(HKEY_CLASSES_ROOT, L".lgp");
    raw::DeleteTree(HKEY_CLASSES_ROOT, L"Tesserine");
    if (ownsGameKey_) {
        raw::DeleteTree(HKEY_LOCAL_MACHINE, kGameVendorSubkey, KEY_WOW64_32KEY);
    }
}

void RegistryTest::SetUp() {
    Clean();
    previous_ = InstallPrompts(&prompts);
}

void RegistryTest::TearDown() {
    InstallPrompts(previous_);
    Clean();
    EXPECT_FALSE(raw::KeyExists(HKEY_CURRENT_USER, kSettingsSubkey));
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L".lgp"));
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L"Tesserine"));
}

bool RegistryTest::CreateGameKey(const std::wstring& appPath) {
    if (raw::KeyExists(HKEY_LOCAL_MACHINE, kGameVendorSubkey, KEY_WOW64_32KEY) ||
        raw::KeyExists(HKEY_LOCAL_MACHINE, kGameVendorSubkey)) {
        return false;
    }
    ownsGameKey_ = true;
    raw::SetText(HKEY_LOCAL_MACHINE, kGameSubkey, L"AppPath", appPath, KEY_WOW64_32KEY);
    return true;
}

} // namespace tesserine::settings::testing
