// Tests run against the real registry: direct access to it, independent of the code under
// test, and a clean start without the program's settings and association keys.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tesserine::testkit {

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

// Removes the program's settings key (and its vendor key when left empty), ".lgp" and the
// program's file type.
void DeleteProgramKeys();

bool RunningUnderWine();

// Under Wine, telling the shell that associations changed makes Wine mirror them into the
// host's desktop files; the tests' associations must stay inside the prefix.
void KeepAssociationsInsideWine();

// Starts and ends each test without the program's keys.
class CleanRegistryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace tesserine::testkit
