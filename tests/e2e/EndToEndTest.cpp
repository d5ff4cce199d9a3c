// Starts Tesserine.exe with an archive whose path holds blanks, waits for its window,
// closes it through the window and reads what it stored.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include <gtest/gtest.h>

#include "LgpWriter.h"
#include "RunningProgram.h"
#include "TempFolder.h"
#include "TestRegistry.h"
#include "settings/Settings.h"

namespace tesserine {
namespace {

namespace names = settings::names;

class EndToEnd : public testkit::CleanRegistryTest {};

TEST_F(EndToEnd, ListsTheArchiveOfItsCommandLineAndSavesWhenClosed) {
    testkit::TempFolder folder(u8"end to end");
    std::filesystem::path archive = folder / L"my field archive.lgp";
    testkit::ExampleArchive().Save(archive);

    // As the shell's open command passes it: the program quoted, the path as it is.
    e2e::RunningProgram program(archive.wstring());
    ASSERT_TRUE(program.Started()) << GetLastError();
    HWND window = program.WaitForMainWindow();
    EXPECT_NE(window, nullptr);
    if (window) {
        EXPECT_EQ(e2e::WindowText(window), L"Tesserine - my field archive.lgp");
        HWND list = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
    }
    EXPECT_EQ(program.CloseAndWait(), 0);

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
