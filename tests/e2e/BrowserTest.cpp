// The folder browser as the running window's Extract shows it, in a fresh process each
// time: it must start in the stored "ExtractDir", deep on C: and on Wine's Z: drive, at
// 96 and 144 dpi, or OK would write the entries where the user never looked.
#include <windows.h>

#include <commctrl.h>

#include <cwctype>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LgpWriter.h"
#include "RunningProgram.h"
#include "TempFolder.h"
#include "TestRegistry.h"
#include "settings/Settings.h"
#include "ui/CommandIds.h"

namespace tesserine {
namespace {

namespace fs = std::filesystem;
namespace names = settings::names;

bool IsFolderBrowser(HWND hwnd) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    return std::wstring(name) == L"#32770" && FindWindowExW(hwnd, nullptr, WC_TREEVIEWW, nullptr);
}

bool SameText(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The folder's names below its drive: Z:\tmp\a b -> {tmp, a b}.
std::vector<std::wstring> NamesBelowDrive(const fs::path& folder) {
    std::vector<std::wstring> parts;
    for (const fs::path& part : folder.relative_path()) {
        if (!part.empty()) {
            parts.push_back(part.wstring());
        }
    }
    return parts;
}

// The tree's selection is the folder: its drive's item (below the tree's own top item,
// where there is one), then the folder's names below it.
bool SelectionIs(const std::vector<std::wstring>& selected, const fs::path& folder) {
    const std::vector<std::wstring> wanted = NamesBelowDrive(folder);
    if (selected.size() != wanted.size() + 1 && selected.size() != wanted.size() + 2) {
        return false;
    }
    const std::size_t first = selected.size() - wanted.size();
    const std::wstring drive = folder.root_name().wstring(); // "Z:"
    if (selected[first - 1].find(drive) == std::wstring::npos) {
        return false;
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!SameText(selected[first + i], wanted[i])) {
            return false;
        }
    }
    return true;
}

std::wstring Joined(const std::vector<std::wstring>& parts) {
    std::wstring text;
    for (const std::wstring& part : parts) {
        text += (text.empty() ? L"" : L" > ") + part;
    }
    return text.empty() ? L"(nothing)" : text;
}

// The system's dots per inch for the processes started while it lives.
class ScopedDpi {
public:
    explicit ScopedDpi(DWORD dpi) {
        saved_ = Read();
        testkit::raw::SetValue(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
    }
    ~ScopedDpi() {
        if (saved_) {
            DWORD value = *saved_;
            testkit::raw::SetValue(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &value,
                                   sizeof(value));
        } else {
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
                RegDeleteValueW(key, L"LogPixels");
                RegCloseKey(key);
            }
        }
    }
    ScopedDpi(const ScopedDpi&) = delete;
    ScopedDpi& operator=(const ScopedDpi&) = delete;

private:
    static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
    static std::optional<DWORD> Read() {
        DWORD value = 0;
        DWORD size = sizeof(value);
        if (RegGetValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &value,
                         &size) == ERROR_SUCCESS) {
            return value;
        }
        return std::nullopt;
    }
    std::optional<DWORD> saved_;
};

bool HoldsFile(const fs::path& file, std::uintmax_t size) {
    std::error_code error;
    return fs::is_regular_file(file, error) && fs::file_size(file, error) == size;
}

class FolderBrowserOfTheWindow : public testkit::CleanRegistryTest {
protected:
    // One fresh start: the archive listed, every row selected, Extract; the browser's
    // selection is read, then answered (OK when it shows the folder, Cancel otherwise, so
    // that nothing lands elsewhere).
    void ExtractInFreshProcess(const fs::path& folder, DWORD dpi) {
        const std::wstring label = folder.wstring() + L" at " + std::to_wstring(dpi) + L" dpi";
        SCOPED_TRACE(testing::Message() << fs::path(label).string());
        fs::create_directories(folder);
        const std::wstring stored = folder.wstring() + L"\\";
        testkit::raw::SetText(HKEY_CURRENT_USER, testkit::kSettingsSubkey, names::ExtractDir,
                              stored);

        std::optional<ScopedDpi> scale;
        if (dpi != 96) {
            scale.emplace(dpi);
        }
        e2e::RunningProgram program(archive_.wstring());
        ASSERT_TRUE(program.Started());
        HWND window = program.WaitForMainWindow();
        scale.reset();
        ASSERT_NE(window, nullptr);
        // The program runs at that scale: its first-start width is 6825 twips.
        RECT frame{};
        GetWindowRect(window, &frame);
        EXPECT_NEAR(frame.right - frame.left, 6825.0 * dpi / 1440, 2);
        PostMessageW(window, WM_COMMAND, IDM_SELECT_ALL, 0);
        PostMessageW(window, WM_COMMAND, IDM_EXTRACT, 0);

        HWND browser = program.WaitForDialog(IsFolderBrowser, 60000);
        ASSERT_NE(browser, nullptr);
        HWND tree = FindWindowExW(browser, nullptr, WC_TREEVIEWW, nullptr);
        // What a user sees once the browser has settled.
        std::vector<std::wstring> selected;
        bool shown = false;
        for (int attempt = 0; attempt < 40 && !shown; ++attempt) {
            Sleep(50);
            selected = e2e::SelectedTreePath(program.Process(), tree);
            shown = SelectionIs(selected, folder);
        }
        std::wcout << L"[preselection] " << label << L": "
                   << (shown ? L"selected" : L"NOT selected, shows " + Joined(selected)) << L"\n";
        EXPECT_TRUE(shown) << fs::path(Joined(selected)).string();
        const int answer = shown ? IDOK : IDCANCEL;
        PostMessageW(browser, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(browser, answer)));

        if (shown) {
            bool written = false;
            for (int attempt = 0; attempt < 600 && !written; ++attempt) {
                written = HoldsFile(folder / L"A.TEX", 5000) && HoldsFile(folder / L"B.TEX", 10) &&
                          HoldsFile(folder / L"C.TEX", 0);
                Sleep(50);
            }
            EXPECT_TRUE(written);
        }
        EXPECT_EQ(program.CloseAndWait(), 0);
        EXPECT_EQ(settings::ReadSetting(names::ExtractDir), stored);
    }

    void SetUp() override {
        testkit::CleanRegistryTest::SetUp();
        testkit::ExampleArchive().Save(archive_);
    }

    testkit::TempFolder work_{u8"browser"};
    fs::path archive_ = work_ / L"field.lgp";
};

TEST_F(FolderBrowserOfTheWindow, StartsInTheStoredFolderOnEveryDriveAndScale) {
    const std::wstring top = L"tesserine browse " + std::to_wstring(GetCurrentProcessId());
    // Four levels below the drive's root, with blanks and a hyphen as game folders have
    // them; Wine shows the host's file system as Z:, where a Linux user's game lies.
    std::vector<std::pair<fs::path, fs::path>> places = {
        {fs::path(L"C:\\") / top, fs::path(L"C:\\") / top / L"b-c" / L"d e" / L"f"}};
    if (testkit::RunningUnderWine() && GetFileAttributesW(L"Z:\\tmp") != INVALID_FILE_ATTRIBUTES) {
        places.push_back({fs::path(L"Z:\\tmp") / top, fs::path(L"Z:\\tmp") / top / L"d e" / L"f"});
    }
    for (const auto& [made, folder] : places) {
        // Wine lost the selection mostly at 144 dpi, and not every time: twice there.
        for (DWORD dpi : {96u, 144u, 144u}) {
            ExtractInFreshProcess(folder, dpi);
            std::error_code ignored;
            fs::remove_all(made, ignored);
        }
    }
}

} // namespace
} // namespace tesserine
