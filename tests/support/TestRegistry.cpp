/*
 * Reads, writes and deletes registry keys directly through the Windows API, and clears the
 * program's keys around each test. The helpers with a view parameter add it to the access rights,
 * which selects the 32-bit or 64-bit registry. The fixture cleans up before a test as well as
 * after it, so keys left by an aborted run do not affect the next one.
 */
#include "TestRegistry.h"

namespace tesserine::testkit {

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
    // Opens the key or creates it with any missing parents. A failed ASSERT_EQ leaves only this
    // function, so the calling test goes on with the failure recorded.
    ASSERT_EQ(RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetText(HKEY root, const std::wstring& subkey, const std::wstring& name,
             const std::wstring& text, REGSAM view) {
    // The size is in bytes and includes the terminating zero: two characters give 6.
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
    // The first query only asks for the size, so that the buffer can be made to fit the second.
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
        // With a null subkey this empties the key but leaves the key itself, which RegDeleteKeyExW
        // then removes.
        RegDeleteTreeW(key, nullptr);
        RegCloseKey(key);
    }
    RegDeleteKeyExW(root, subkey.c_str(), view, 0);
}

} // namespace raw

void DeleteProgramKeys() {
    raw::DeleteTree(HKEY_CURRENT_USER, kSettingsSubkey);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Quillsmith"); // only when left empty
    raw::DeleteTree(HKEY_CLASSES_ROOT, L".lgp");
    raw::DeleteTree(HKEY_CLASSES_ROOT, L"Tesserine");
}

bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and that of Windows does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

void KeepAssociationsInsideWine() {
    if (!RunningUnderWine()) {
        return;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\FileOpenAssociations", 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        const wchar_t no[] = L"N";
        RegSetValueExW(key, L"Enable", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
        RegCloseKey(key);
    }
}

void CleanRegistryTest::SetUp() {
    DeleteProgramKeys();
}

void CleanRegistryTest::TearDown() {
    DeleteProgramKeys();
}

} // namespace tesserine::testkit
