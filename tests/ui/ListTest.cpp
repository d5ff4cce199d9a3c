// Listing an archive into the window.
#include "UiFixture.h"

#include <commctrl.h>

#include <algorithm>

#include "LgpWriter.h"
#include "settings/Settings.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

class Listing : public UiTest {};

TEST_F(Listing, CommandLineArchiveIsListedSortedWithTheFirstRowSelected) {
    std::filesystem::path archive = WriteExampleArchive(Folder(L"with blanks") / L"example.lgp");
    ui::FrmMain& form = Start(archive.wstring());

    const wchar_t* expected[3][4] = {
        {L"A.TEX", L"5,000", L"2,000", L"7,000"},
        {L"B.TEX", L"10", L"97", L"107"},
        {L"C.TEX", L"", L"1,000", L"1,000"},
    };
    ASSERT_EQ(ListView_GetItemCount(form.FileList()), 3);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(CellText(row, column), expected[row][column]) << row << "," << column;
        }
    }
    EXPECT_EQ(SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(FocusedRow(), 0);
    EXPECT_EQ(form.StatusText(), L"3 files are contained in example.lgp");
    EXPECT_EQ(Caption(), L"Tesserine - example.lgp");
    EXPECT_TRUE(MenuEnabled(IDM_EXTRACT) && MenuEnabled(IDM_VIEW));
    EXPECT_TRUE(ButtonEnabled(IDT_EXTRACT) && ButtonEnabled(IDT_VIEW));
    EXPECT_EQ(form.RecentTexts(), std::vector<std::wstring>{archive.wstring()});
    EXPECT_EQ(SendMessageW(form.RecentBox(), CB_GETCURSEL, 0, 0), 0);
    // Multiple selection stays available to the user.
    EXPECT_EQ(GetWindowLongPtrW(form.FileList(), GWL_STYLE) & LVS_SINGLESEL, 0);
    // The keyboard starts on the list, so Enter views the selected entry at once.
    SetFocus(form.Handle());
    EXPECT_EQ(GetFocus(), form.FileList());
}

TEST_F(Listing, FailureKeepsPartialRowsInTableOrderAndChangesNothingElse) {
    std::filesystem::path good = WriteExampleArchive(Scratch() / L"good.lgp");
    ui::FrmMain& form = Start(good.wstring());
    std::wstring status = form.StatusText();
    std::vector<std::wstring> recent = form.RecentTexts();

    // Z.TEX has its length; A.TEX's data offset lies beyond the end of the file.
    testkit::LgpWriter broken;
    broken.Header(2).Entry(1, "Z.TEX", 70).Entry(2, "A.TEX", 99999).Block(70, "Z.TEX", "zz");
    std::filesystem::path bad = Scratch() / L"broken.lgp";
    broken.Save(bad);

    form.SetCurrentLGP(bad.wstring());
    form.ListLGP(bad.wstring());
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, GenericErrorText());
    EXPECT_EQ(prompts_.messages[0].caption, L"Error");
    EXPECT_EQ(prompts_.messages[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    ASSERT_EQ(ListView_GetItemCount(form.FileList()), 2);
    EXPECT_EQ(CellText(0, 0), L"Z.TEX");
    EXPECT_EQ(CellText(0, 1), L"2");
    EXPECT_EQ(CellText(1, 0), L"A.TEX");
    EXPECT_EQ(CellText(1, 1), L"");
    EXPECT_EQ(CellText(1, 2), L"99,999");
    EXPECT_EQ(CellText(1, 3), L"");
    EXPECT_EQ(form.StatusText(), status);
    EXPECT_EQ(Caption(), L"Tesserine - good.lgp");
    EXPECT_EQ(form.RecentTexts(), recent);
    EXPECT_EQ(form.CurrentLGP(), bad.wstring());
    EXPECT_TRUE(MenuEnabled(IDM_EXTRACT) && ButtonEnabled(IDT_VIEW));
}

TEST_F(Listing, NamesAreCodePage1252AndFoldersAreShownBeforeThem) {
    testkit::LgpWriter w;
    w.Header(3).Entry(1, "caf\xE9 \x80.tex", 4000, 0x0E, 1).Entry(2, "z.p", 4100);
    w.Entry(3, "caf\xE9 \x80.tex", 4200, 0x0E, 1);
    w.Paths(testkit::LgpWriter::PathsOffset(3), {{{"\xFC"
                                                   "ber",
                                                   0},
                                                  {"a", 2}}});
    w.Block(4000, "", "1").Block(4100, "", "22").Block(4200, "", "333");
    std::filesystem::path archive = Scratch() / L"names.lgp";
    w.Save(archive);
    ui::FrmMain& form = Start(archive.wstring());
    ASSERT_EQ(ListView_GetItemCount(form.FileList()), 3);
    EXPECT_EQ(CellText(0, 0), L"a/caf\u00e9 \u20ac.tex");
    EXPECT_EQ(CellText(0, 1), L"3");
    EXPECT_EQ(CellText(1, 0), L"z.p");
    EXPECT_EQ(CellText(2, 0), L"\u00fcber/caf\u00e9 \u20ac.tex");
    EXPECT_EQ(form.StatusText(), L"3 files are contained in names.lgp");
}

TEST_F(Listing, MissingArchiveOnTheCommandLineGivesOneErrorAndAnEmptyList) {
    std::wstring missing = (Scratch() / L"missing.lgp").wstring();
    ui::FrmMain& form = Start(missing);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, GenericErrorText());
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 0);
    EXPECT_EQ(Caption(), L"Tesserine - missing.lgp");
    EXPECT_TRUE(MenuEnabled(IDM_EXTRACT) && MenuEnabled(IDM_VIEW));
    EXPECT_TRUE(form.RecentTexts().empty());
    EXPECT_EQ(form.StatusText().rfind(L"Tesserine 2.5 Build 3", 0), 0u);
}

TEST_F(Listing, AddressBarTakesEachArchiveOnceNewestFirstAtMostEight) {
    ui::FrmMain& form = Start();
    std::vector<std::wstring> paths;
    for (int i = 0; i < 9; ++i) {
        paths.push_back(
            WriteExampleArchive(Scratch() / (L"a" + std::to_wstring(i) + L".lgp")).wstring());
    }
    for (const std::wstring& path : {paths[0], paths[1], paths[0]}) {
        form.SetCurrentLGP(path);
        form.ListLGP(path);
    }
    EXPECT_EQ(form.RecentTexts(), (std::vector<std::wstring>{paths[0], paths[1]}));
    for (int i = 2; i < 9; ++i) {
        form.SetCurrentLGP(paths[i]);
        form.ListLGP(paths[i]);
    }
    std::vector<std::wstring> recent = form.RecentTexts();
    ASSERT_EQ(recent.size(), 8u);
    EXPECT_EQ(recent.front(), paths[8]);
    EXPECT_EQ(recent.back(), paths[0]);
    EXPECT_EQ(std::count(recent.begin(), recent.end(), paths[1]), 0); // the oldest went
    EXPECT_TRUE(prompts_.messages.empty());

    // The first letter is shown in upper case.
    std::wstring lower = paths[3];
    lower[0] = static_cast<wchar_t>(towlower(lower[0]));
    form.SetCurrentLGP(lower);
    form.ListLGP(lower);
    EXPECT_EQ(form.RecentTexts().front(), paths[3]);
}

TEST_F(Listing, ViewModesKeepTheRows) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"example.lgp");
    ui::FrmMain& form = Start(archive.wstring());
    const DWORD styles[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    for (int mode = 0; mode < 4; ++mode) {
        form.SetViewMode(mode);
        EXPECT_EQ(GetWindowLongPtrW(form.FileList(), GWL_STYLE) & LVS_TYPEMASK,
                  static_cast<LONG_PTR>(styles[mode]));
        EXPECT_EQ(ListView_GetItemCount(form.FileList()), 3);
        EXPECT_EQ(CellText(0, 0), L"A.TEX");
        EXPECT_EQ(SelectedRows(), std::vector<int>{0});
    }
}

TEST_F(Listing, KeysMoveTheSelectionWithTheFocusAsTheListDoes) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"example.lgp");
    ui::FrmMain& form = Start(archive.wstring());
    HWND list = form.FileList();
    struct Case {
        std::vector<int> selected;
        int focus;
        WPARAM key;
        int held; // a modifier held down, or 0
        std::vector<int> selectedAfter;
        int focusAfter;
    };
    const Case cases[] = {
        {{0}, 0, VK_DOWN, 0, {1}, 1},
        {{1}, 1, VK_UP, 0, {0}, 0},
        {{0}, 0, VK_END, 0, {2}, 2},
        {{2}, 2, VK_HOME, 0, {0}, 0},
        // Keys that move nothing keep the row selected.
        {{0}, 0, VK_UP, 0, {0}, 0},
        {{2}, 2, VK_DOWN, 0, {2}, 2},
        // Several rows, or none, selected: the key leaves the new row selected alone.
        {{0, 1}, 1, VK_DOWN, 0, {2}, 2},
        {{}, 0, VK_DOWN, 0, {1}, 1},
        // The focused row not among the selected ones.
        {{2}, 0, VK_DOWN, 0, {1}, 1},
        // Shift extends the selection, Ctrl moves the focus alone.
        {{0}, 0, VK_DOWN, VK_SHIFT, {0, 1}, 1},
        {{0}, 0, VK_DOWN, VK_CONTROL, {0}, 1},
    };
    for (const Case& c : cases) {
        SelectRows(c.selected);
        ListView_SetItemState(list, c.focus, LVIS_FOCUSED, LVIS_FOCUSED);
        ListView_SetSelectionMark(list, c.focus);
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        if (c.held) {
            keys[c.held] = 0x80;
            SetKeyboardState(keys);
        }
        SendMessageW(list, WM_KEYDOWN, c.key, 1);
        if (c.held) {
            keys[c.held] = 0;
            SetKeyboardState(keys);
        }
        Pump();
        EXPECT_EQ(SelectedRows(), c.selectedAfter) << c.key << " from " << c.focus;
        EXPECT_EQ(FocusedRow(), c.focusAfter) << c.key << " from " << c.focus;
    }
}

} // namespace
} // namespace tesserine::uitest
