// Starts Tesserine.exe with an archive whose path holds blanks, waits for its window,
// closes it through the window and reads what it stored.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include <gtest/gtest.h>

#include "LgpWriter.h"
#include "TempFolder.h"
#include "TestRegistry.h"
#include "settings/Settings.h"

namespace tesserine {
namespace {

namespace names = settings::names;

// The build names the program by its host path; Wine shows the host's root as Z:.
std::wstring ProgramPath() {
    std::string path = TESSERINE_EXE;
    std::wstring wide(path.begin(), path.end());
    if (!wide.empty() && wide.front() == L'/') {
        wide = L"Z:" + wide;
    }
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return wide;
}

struct FoundWindow {
    DWORD processId = 0;
    HWND window = nullptr;
};

BOOL CALLBACK FindMainWindow(HWND hwnd, LPARAM data) {
    auto* found = reinterpret_cast<FoundWindow*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    if (owner == found->processId && IsWindowVisible(hwnd) &&
        std::wstring(name) == L"TesserineMain") {
        found->window = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND WaitForMainWindow(DWORD processId, HANDLE process) {
    FoundWindow found{processId};
    // Generous: a cold Wine prefix starts slowly. Not a measure of anything.
    for (int attempt = 0; attempt < 1200 && !found.window; ++attempt) {
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
            return nullptr;
        }
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&found));
        if (!found.window) {
            Sleep(100);
        }
    }
    return found.window;
}

std::wstring WindowText(HWND hwnd) {
    wchar_t buffer[512] = {};
    GetWindowTextW(hwnd, buffer, 512);
    return buffer;
}

class EndToEnd : public testkit::CleanRegistryTest {};

TEST_F(EndToEnd, ListsTheArchiveOfItsCommandLineAndSavesWhenClosed) {
    testkit::TempFolder folder(u8"end to end");
    std::filesystem::path archive = folder / L"my field archive.lgp";
    testkit::ExampleArchive().Save(archive);

    // As the shell's open command passes it: the program quoted, the path as it is.
    std::wstring program = ProgramPath();
    std::wstring commandLine = L"\"" + program + L"\" " + archive.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &startup, &info))
        << GetLastError();

    HWND window = WaitForMainWindow(info.dwProcessId, info.hProcess);
    EXPECT_NE(window, nullptr);
    if (window) {
        EXPECT_EQ(WindowText(window), L"Tesserine - my field archive.lgp");
        HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    bool ended = WaitForSingleObject(info.hProcess, 120000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended);
    if (!ended) {
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 10000);
    }
    DWORD exitCode = 1;
    GetExitCodeProcess(info.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    std::wstring expectedRecent = archive.wstring();
    expectedRecent[0] = static_cast<wchar_t>(towupper(expectedRecent[0]));
    EXPECT_EQ(settings::ReadSetting(names::Recent), expectedRecent);
    for (const wchar_t* name : {names::Left, names::Top, names::Width, names::Height}) {
        EXPECT_GT(settings::LeadingNumber(settings::ReadSetting(name)), 0) << name;
    }
    EXPECT_EQ(settings::ReadSetting(names::Maximized), L"0");
    EXPECT_EQ(settings::ReadSetting(names::View), L"3");
    for (const wchar_t* name : {names::Standard, names::Address, names::Status}) {
        EXPECT_EQ(settings::ReadSetting(name), L"1") << name;
    }
}

} // namespace
} // namespace tesserine
