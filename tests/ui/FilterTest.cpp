// The filter bar: the rows a text shows, the status text, the actions on shown rows, the
// bar's keys and the layout it leaves.
#include "UiFixture.h"

#include <commctrl.h>

#include "LgpWriter.h"
#include <algorithm>
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

class Filter : public UiTest {
protected:
    // Six entries, one of them twice in two folders; names of code page 1252.
    std::filesystem::path WriteArchive() {
        testkit::LgpWriter w;
        w.Header(6)
            .Entry(1, "A.TEX", 5000)
            .Entry(2, "b.tex", 5100)
            .Entry(3, "caf\xE9.p", 5200, 0x0E, 1)
            .Entry(4, "CAF\xC9.TXT", 5300)
            .Entry(5, "readme.txt", 5400)
            .Entry(6, "caf\xE9.p", 5500, 0x0E, 1);
        w.Paths(testkit::LgpWriter::PathsOffset(6), {{{"aero", 2}, {"summon/ifrit", 5}}});
        w.Block(5000, "", "a").Block(5100, "", "bb").Block(5200, "", "c");
        w.Block(5300, "", "d").Block(5400, "", "e").Block(5500, "", "f");
        std::filesystem::path archive = Scratch() / L"six.lgp";
        w.Save(archive);
        return archive;
    }

    std::vector<std::wstring> ShownNames() {
        std::vector<std::wstring> names;
        for (int i = 0; i < ListView_GetItemCount(form_->FileList()); ++i) {
            names.push_back(CellText(i, 0));
        }
        return names;
    }

    // A key as the program's loop handles it.
    void Press(HWND target, WPARAM key) {
        PostMessageW(target, WM_KEYDOWN, key, 0x00010001);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!form_->TranslateAccelerators(msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }

    RECT ListPlace() {
        RECT r{};
        GetWindowRect(form_->FileList(), &r);
        return r;
    }
};

TEST_F(Filter, TextShowsSubstringsOrWildcardMatchesWithWindowsLetterCase) {
    ui::FrmMain& form = Start(WriteArchive().wstring());
    ASSERT_EQ(ListView_GetItemCount(form.FileList()), 6);
    const std::wstring summary = form.StatusText();
    form.ShowFilterBar();
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> shown;
    };
    const Case cases[] = {
        {L"tex", {L"A.TEX", L"b.tex"}},
        {L"*.TeX", {L"A.TEX", L"b.tex"}},
        {L"?.tex", {L"A.TEX", L"b.tex"}},
        {L"caf\u00c9", {L"aero/caf\u00e9.p", L"CAF\u00c9.TXT", L"summon/ifrit/caf\u00e9.p"}},
        {L"summon/", {L"summon/ifrit/caf\u00e9.p"}},
        {L"aero/*", {L"aero/caf\u00e9.p"}},
        {L"*.p", {L"aero/caf\u00e9.p", L"summon/ifrit/caf\u00e9.p"}},
        {L"*me*", {L"readme.txt"}},
        {L"r*e", {}},
        {L"zzz", {}},
        {L"\u4e00", {}},
    };
    for (const Case& c : cases) {
        form.SetFilterText(c.text);
        EXPECT_EQ(ShownNames(), c.shown) << c.text;
        EXPECT_EQ(form.StatusText(), std::to_wstring(c.shown.size()) + L" of 6 files shown")
            << c.text;
    }
    form.SetFilterText(L"");
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 6);
    EXPECT_EQ(form.StatusText(), summary);
}

TEST_F(Filter, SelectAllCopyNamesExtractAndSortActOnShownRowsOnly) {
    ui::FrmMain& form = Start(WriteArchive().wstring());
    form.ShowFilterBar();
    form.SetFilterText(L"tex");
    form.SelectAllRows();
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(form.SelectedNames(), L"A.TEX\r\nb.tex");

    form.SortByColumn(0); // descending
    EXPECT_EQ(ShownNames(), (std::vector<std::wstring>{L"b.tex", L"A.TEX"}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1}));
    form.SortByColumn(0);

    std::filesystem::path out = Folder(L"out");
    prompts_.browseAnswer = out.wstring();
    form.RunCommand(IDM_EXTRACT);
    AwaitRun(form);
    EXPECT_TRUE(prompts_.messages.empty());
    std::vector<std::wstring> written;
    for (const auto& item : std::filesystem::recursive_directory_iterator(out)) {
        written.push_back(item.path().filename().wstring());
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::wstring>{L"A.TEX", L"b.tex"}));

    // Clearing keeps the selection of the rows that stay shown: b.tex alone.
    SelectRows({1});
    form.SetFilterText(L"");
    ASSERT_EQ(SelectedRows().size(), 1u);
    EXPECT_EQ(CellText(SelectedRows()[0], 0), L"b.tex");
    // The chosen folder's entry is written with its whole folder text.
    form.SetFilterText(L"ifrit");
    form.SelectAllRows();
    form.RunCommand(IDM_EXTRACT);
    AwaitRun(form);
    EXPECT_EQ(testkit::ReadBytes(out / L"summon" / L"ifrit" / L"caf\u00e9.p"), "f");
}

TEST_F(Filter, KeysShowAndHideTheBarAndTheLayoutReturnsExactly) {
    ui::FrmMain& form = Start(WriteArchive().wstring());
    const RECT before = ListPlace();
    const auto bands = SendMessageW(form.CoolBar(), RB_GETBANDCOUNT, 0, 0);
    EXPECT_FALSE(IsWindowVisible(form.FilterBox()));

    Press(form.FileList(), VK_F3);
    ASSERT_TRUE(form.FilterBarShown());
    EXPECT_TRUE(IsWindowVisible(form.FilterBox()));
    EXPECT_EQ(GetFocus(), form.FilterBox());
    RECT box{};
    GetWindowRect(form.FilterBox(), &box);
    const RECT shown = ListPlace();
    EXPECT_GE(shown.top, box.bottom);
    EXPECT_EQ(shown.bottom, before.bottom);
    EXPECT_EQ(SendMessageW(form.CoolBar(), RB_GETBANDCOUNT, 0, 0), bands);

    form.SetFilterText(L"tex");
    Press(form.FilterBox(), VK_ESCAPE); // clears the text
    EXPECT_TRUE(form.FilterBarShown());
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 6);
    Press(form.FilterBox(), VK_ESCAPE); // hides the bar
    EXPECT_FALSE(form.FilterBarShown());
    EXPECT_FALSE(IsWindowVisible(form.FilterBox()));
    const RECT after = ListPlace();
    EXPECT_TRUE(EqualRect(&after, &before));

    // Esc in the list clears a filter that is set; the close button hides the bar.
    form.ShowFilterBar();
    form.SetFilterText(L"readme");
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 1);
    Press(form.FileList(), VK_ESCAPE);
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 6);
    EXPECT_TRUE(form.FilterBarShown());
    form.SetFilterText(L"readme");
    SendMessageW(form.FilterCloseButton(), BM_CLICK, 0, 0);
    EXPECT_FALSE(form.FilterBarShown());
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 6);
    const RECT closed = ListPlace();
    EXPECT_TRUE(EqualRect(&closed, &before));
}

} // namespace
} // namespace tesserine::uitest
