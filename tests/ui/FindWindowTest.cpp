// Tools > Find in Archives: a folder with several archives and an unreadable one searched
// in the background, the matches listed in archive then table order, "FindDir", the keys
// of the window, and a match shown in the main window.
#include "UiFixture.h"

#include <commctrl.h>

#include "LgpWriter.h"
#include "settings/Settings.h"
#include "ui/CommandIds.h"
#include "ui/WindowHelpers.h"
#include "ui/frmFind.h"

namespace tesserine::uitest {
namespace {

class FindInArchives : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        search_ = Folder(L"data");
        WriteExampleArchive(search_ / L"battle.lgp"); // B.TEX, C.TEX, A.TEX
        testkit::WriteBytes(search_ / L"notes.txt", "not an archive");
        std::filesystem::create_directories(search_ / L"field");
        testkit::WriteBytes(search_ / L"field" / L"broken.LGP", "SQUARESOFT, in name only");
        testkit::LgpWriter w;
        w.Header(3)
            .Entry(1, "c.p", 5000, 0x0E, 1)
            .Entry(2, "c.p", 5100, 0x0E, 1)
            .Entry(3, "w.tex", 5200);
        w.Paths(testkit::LgpWriter::PathsOffset(3), {{{"summon/ifrit", 0}, {"aero", 1}}});
        w.Block(5000, "", "ifrit").Block(5100, "", "aero").Block(5200, "", "w");
        w.Save(search_ / L"field" / L"magic.lgp");
    }

    ui::FrmFind& OpenFind(ui::FrmMain& form) {
        form.RunCommand(IDM_FIND);
        Pump();
        EXPECT_NE(form.FindResults(), nullptr);
        return *form.FindResults();
    }

    // The program's loop until the search has ended.
    void AwaitSearch(ui::FrmFind& find) {
        MSG msg;
        while (find.Searching() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (!form_->TranslateAccelerators(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }

    std::vector<std::wstring> Lines(ui::FrmFind& find) {
        std::vector<std::wstring> lines;
        HWND list = find.ResultList();
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            std::wstring line;
            for (int c = 0; c < 3; ++c) {
                wchar_t buffer[256] = {};
                ListView_GetItemText(list, i, c, buffer, 256);
                line += (c ? L" | " : L"") + std::wstring(buffer);
            }
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path search_;
};

TEST_F(FindInArchives, SearchesEveryArchiveBelowTheFolderAndNamesTheUnreadableOne) {
    ui::FrmMain& form = Start((search_ / L"battle.lgp").wstring());
    ui::FrmFind& find = OpenFind(form);
    // The listed archive's folder until a search has chosen one.
    EXPECT_EQ(ui::WindowText(find.FolderBox()), search_.wstring());

    SetWindowTextW(find.PatternBox(), L"*.TEX");
    ASSERT_TRUE(find.StartSearch());
    EXPECT_FALSE(IsWindowEnabled(find.FindButton()));
    EXPECT_TRUE(IsWindowEnabled(find.CancelButton()));
    AwaitSearch(find);
    const std::wstring broken =
        std::wstring(L"field\\broken.LGP | (") +
        archive::WideFromCp1252(archive::StatusLine(
            archive::ListArchive(search_ / L"field" / L"broken.LGP").status, "the archive")) +
        L") | ";
    EXPECT_EQ(Lines(find),
              (std::vector<std::wstring>{L"battle.lgp | B.TEX | 10", L"battle.lgp | C.TEX | ",
                                         L"battle.lgp | A.TEX | 5,000", broken,
                                         L"field\\magic.lgp | w.tex | 1"}));
    EXPECT_EQ(find.StatusText(), L"4 entries found in 3 archives; 1 could not be read");
    EXPECT_TRUE(IsWindowEnabled(find.FindButton()));
    EXPECT_FALSE(IsWindowEnabled(find.CancelButton()));
    EXPECT_EQ(settings::ReadSetting(L"FindDir"), search_.wstring());
    EXPECT_TRUE(prompts_.messages.empty());

    // A folder that is not there starts nothing.
    SetWindowTextW(find.FolderBox(), (search_ / L"missing").c_str());
    EXPECT_FALSE(find.StartSearch());
    EXPECT_EQ(find.Results().size(), 5u);
}

TEST_F(FindInArchives, EscStopsASearchAndKeepsWhatItFound) {
    for (int i = 0; i < 64; ++i) {
        WriteExampleArchive(search_ / (L"many" + std::to_wstring(100 + i) + L".lgp"));
    }
    ui::FrmMain& form = Start();
    ui::FrmFind& find = OpenFind(form);
    EXPECT_EQ(ui::WindowText(find.FolderBox()), L""); // nothing listed, nothing searched yet
    SetWindowTextW(find.FolderBox(), search_.c_str());
    SetWindowTextW(find.PatternBox(), L"A.TEX");
    ASSERT_TRUE(find.StartSearch());
    // Esc while it runs stops it, the keys taken as the program's loop takes them.
    PostMessageW(find.PatternBox(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    MSG msg;
    while (PeekMessageW(&msg, find.PatternBox(), 0, 0, PM_REMOVE)) {
        if (!form.TranslateAccelerators(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    AwaitSearch(find);
    EXPECT_EQ(find.StatusText().rfind(L"Stopped: ", 0), 0u) << find.StatusText();
    EXPECT_LT(find.Results().size(), 66u);
    EXPECT_TRUE(IsWindowEnabled(find.FindButton()));
    EXPECT_FALSE(IsWindowEnabled(find.CancelButton()));
    EXPECT_EQ(form.FindResults(), &find); // the window stays

    // Closed in the middle of a search: the search ends with the window.
    ASSERT_TRUE(find.StartSearch());
    SendMessageW(find.Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(form.FindResults(), nullptr);
    Pump();
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(FindInArchives, EnterSearchesAndADoubleClickShowsTheEntryInItsFolder) {
    settings::WriteSetting(L"FindDir", search_.wstring());
    ui::FrmMain& form = Start((search_ / L"battle.lgp").wstring());
    form.ShowFilterBar();
    form.SetFilterText(L"zzz");
    ui::FrmFind& find = OpenFind(form);
    EXPECT_EQ(ui::WindowText(find.FolderBox()), search_.wstring());

    // Enter in the pattern box is the Find button, as in a dialog.
    SetWindowTextW(find.PatternBox(), L"C.P");
    SetFocus(find.PatternBox());
    PostMessageW(find.PatternBox(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(find.PatternBox(), WM_KEYUP, VK_RETURN, 0xC01C0001);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!form.TranslateAccelerators(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    AwaitSearch(find);
    ASSERT_EQ(find.Results().size(), 3u); // the unreadable archive, then both c.p
    EXPECT_EQ(Lines(find)[1], L"field\\magic.lgp | summon/ifrit/c.p | 5");
    EXPECT_EQ(Lines(find)[2], L"field\\magic.lgp | aero/c.p | 4");

    // A double-click on the unreadable archive does nothing; on a match it lists that
    // archive with the filter cleared, the tree on the entry's folder and the entry chosen.
    find.OpenResult(0);
    EXPECT_EQ(Caption(), L"Tesserine - battle.lgp");
    find.OpenResult(1);
    Pump();
    EXPECT_EQ(form.CurrentLGP(), (search_ / L"field" / L"magic.lgp").wstring());
    EXPECT_EQ(Caption(), L"Tesserine - magic.lgp");
    EXPECT_EQ(ui::WindowText(form.FilterBox()), L"");
    ASSERT_TRUE(form.FolderTreeShown());
    const auto& node = form.Folders().Nodes()[form.ChosenFolder()];
    EXPECT_EQ(node.name, "ifrit");
    ASSERT_EQ(SelectedRows().size(), 1u);
    EXPECT_EQ(CellText(SelectedRows()[0], 0), L"summon/ifrit/c.p");
    EXPECT_EQ(FocusedRow(), SelectedRows()[0]);

    // The other match of the archive listed: no new listing (the sort stays), the tree on
    // its folder.
    form.SortByColumn(1);
    find.OpenResult(2);
    EXPECT_EQ(form.SortColumn(), 1);
    EXPECT_EQ(form.Folders().Nodes()[form.ChosenFolder()].name, "aero");
    ASSERT_EQ(SelectedRows().size(), 1u);
    EXPECT_EQ(CellText(SelectedRows()[0], 0), L"aero/c.p");
    EXPECT_TRUE(prompts_.messages.empty());

    // Esc outside a search closes the window.
    PostMessageW(find.ResultList(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!form.TranslateAccelerators(msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    Pump();
    EXPECT_EQ(form.FindResults(), nullptr);
}

} // namespace
} // namespace tesserine::uitest
