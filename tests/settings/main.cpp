#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Under Wine, telling the shell that associations changed makes Wine mirror them into the
// host's desktop files; the tests' associations must stay inside the prefix.
void KeepAssociationsInsideWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) {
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

} // namespace

int main(int argc, char** argv) {
    KeepAssociationsInsideWine();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
