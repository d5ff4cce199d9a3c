// The comparison view: the union of two archives with its Change column, Changes Only and
// the filter on it, grey removed rows, Extract of a mixed selection, Export Changes, the
// side-by-side preview, and End Comparison / Esc back to the listing.
#include "UiFixture.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "GameArchive.h"
#include "settings/WindowSettings.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

// The open dialog answers with `answer` and records where it started.
class ComparePrompts : public FakePrompts {
public:
    OpenDialogResult ShowOpenDialog(HWND, const OpenDialogRequest& request) override {
        starts.push_back(request.InitialFolder);
        OpenDialogResult result;
        if (!answer.empty()) {
            result.Cancelled = false;
            result.FileCount = 1;
            result.FolderPath = answer.parent_path().wstring() + L"\\";
            result.FileNames = {answer.filename().wstring()};
        }
        return result;
    }
    std::filesystem::path answer;
    std::vector<std::wstring> starts;
};

std::string Binary(std::size_t size, std::size_t changedAt) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + 1);
    }
    if (changedAt < size) {
        bytes[changedAt] = '\xFF';
    }
    return bytes;
}

class Compare : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        InstallPrompts(&compare_);
        testkit::BuildGameArchive({{"same.p", "", "same"},
                                   {"data.p", "", "12345"},
                                   {"size.p", "", "333"},
                                   {"gone.p", "", "bye"},
                                   {"wind.p", "aero", "a"},
                                   {"bin.p", "", Binary(64, 64)}})
            .writer.Save(oldPath_ = Folder(L"vanilla") / L"char.lgp");
        testkit::BuildGameArchive({{"same.p", "", "same"},
                                   {"data.p", "", "12346"},
                                   {"size.p", "", "3333"},
                                   {"new.p", "", "hi"},
                                   {"wind.p", "bio", "b"},
                                   {"bin.p", "", Binary(64, 37)}})
            .writer.Save(newPath_ = Folder(L"mod") / L"char.lgp");
    }

    // Lists the new archive and compares it with the old one through the menu.
    ui::FrmMain& StartComparison() {
        ui::FrmMain& form = Start(newPath_.wstring());
        compare_.answer = oldPath_;
        form.RunCommand(IDM_COMPARE);
        AwaitComparison(form);
        return form;
    }

    void AwaitComparison(ui::FrmMain& form) {
        for (int i = 0; i < 2000 && form.ComparisonRunning(); ++i) {
            Pump();
            Sleep(1);
        }
        Pump();
    }

    std::vector<std::wstring> Column(int column) {
        std::vector<std::wstring> texts;
        for (int i = 0; i < ListView_GetItemCount(form_->FileList()); ++i) {
            texts.push_back(CellText(i, column));
        }
        return texts;
    }

    int ColumnCount() { return Header_GetItemCount(ListView_GetHeader(form_->FileList())); }

    int RowNamed(const std::wstring& name) {
        const auto names = Column(0);
        const auto at = std::find(names.begin(), names.end(), name);
        return at == names.end() ? -1 : static_cast<int>(at - names.begin());
    }

    // The text colour the list's custom draw gives a row.
    COLORREF DrawnColour(int row) {
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = form_->FileList();
        draw.nmcd.hdr.idFrom = IDC_LSTFILES;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        draw.clrText = CLR_DEFAULT;
        SendMessageW(form_->Handle(), WM_NOTIFY, IDC_LSTFILES, reinterpret_cast<LPARAM>(&draw));
        return draw.clrText;
    }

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

    // Every file below `folder`, "/" between parts, with its bytes.
    static std::map<std::string, std::string> Files(const std::filesystem::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
            if (item.is_regular_file()) {
                std::ifstream in(item.path(), std::ios::binary);
                files[std::filesystem::relative(item.path(), folder).generic_string()] =
                    std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return files;
    }

    ComparePrompts compare_;
    std::filesystem::path oldPath_;
    std::filesystem::path newPath_;
};

TEST_F(Compare, ListsBothArchivesWithTheChangeColumnThenChangesOnlyAndTheFilter) {
    ui::FrmMain& form = Start(newPath_.wstring());
    const std::wstring listing = form.StatusText();
    EXPECT_FALSE(MenuEnabled(IDM_END_COMPARE));
    EXPECT_FALSE(MenuEnabled(IDM_CHANGES_ONLY));
    EXPECT_FALSE(MenuEnabled(IDM_EXPORT_CHANGES));
    ASSERT_TRUE(MenuEnabled(IDM_COMPARE));
    EXPECT_TRUE(MenuEnabled(IDM_DELETE));

    compare_.answer = oldPath_;
    form.RunCommand(IDM_COMPARE);
    AwaitComparison(form);
    ASSERT_TRUE(form.InComparison());
    // The dialog's folder is remembered for the next comparison.
    EXPECT_EQ(settings::CompareFolder(), oldPath_.parent_path().wstring() + L"\\");

    ASSERT_EQ(ColumnCount(), 5);
    EXPECT_EQ(Column(0),
              (std::vector<std::wstring>{L"aero/wind.p", L"bin.p", L"bio/wind.p", L"data.p",
                                         L"gone.p", L"new.p", L"same.p", L"size.p"}));
    EXPECT_EQ(Column(4),
              (std::vector<std::wstring>{L"removed", L"changed: data", L"added", L"changed: data",
                                         L"removed", L"added", L"same", L"changed: size"}));
    // A removed row shows the old archive's entry.
    EXPECT_EQ(CellText(RowNamed(L"gone.p"), 1), L"3");
    EXPECT_EQ(form.StatusText(), L"2 added, 2 removed, 3 changed, 1 same");
    EXPECT_TRUE(MenuEnabled(IDM_END_COMPARE));
    EXPECT_TRUE(MenuEnabled(IDM_EXPORT_CHANGES));
    // Edits change the listing, which the comparison does not show.
    EXPECT_FALSE(MenuEnabled(IDM_DELETE));

    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    EXPECT_EQ(DrawnColour(RowNamed(L"gone.p")), grey);
    EXPECT_EQ(DrawnColour(RowNamed(L"aero/wind.p")), grey);
    EXPECT_NE(DrawnColour(RowNamed(L"new.p")), grey);
    EXPECT_NE(DrawnColour(RowNamed(L"data.p")), grey);

    form.RunCommand(IDM_CHANGES_ONLY);
    EXPECT_TRUE(MenuChecked(IDM_CHANGES_ONLY));
    EXPECT_EQ(RowNamed(L"same.p"), -1);
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 7);

    // A sort by size, then every row again: the sort holds.
    form.SortByColumn(1);
    form.RunCommand(IDM_CHANGES_ONLY);
    EXPECT_FALSE(MenuChecked(IDM_CHANGES_ONLY));
    EXPECT_EQ(Column(1),
              (std::vector<std::wstring>{L"1", L"1", L"2", L"3", L"4", L"4", L"5", L"64"}));

    form.ShowFilterBar();
    form.SetFilterText(L"wind");
    Pump();
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"aero/wind.p", L"bio/wind.p"}));
    EXPECT_EQ(Column(4), (std::vector<std::wstring>{L"removed", L"added"}));

    // Esc in the list clears the filter first, then ends the comparison.
    SetFocus(form.FileList());
    Press(form.FileList(), VK_ESCAPE);
    EXPECT_TRUE(form.InComparison());
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 8);
    Press(form.FileList(), VK_ESCAPE);
    EXPECT_FALSE(form.InComparison());
    EXPECT_EQ(ColumnCount(), 4);
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"bin.p", L"bio/wind.p", L"data.p", L"new.p",
                                                    L"same.p", L"size.p"}));
    EXPECT_EQ(form.StatusText(), listing);
    EXPECT_FALSE(MenuEnabled(IDM_END_COMPARE));
    EXPECT_TRUE(MenuEnabled(IDM_DELETE));

    // The next comparison's dialog starts where the last one chose; End Comparison ends it.
    form.RunCommand(IDM_COMPARE);
    AwaitComparison(form);
    ASSERT_EQ(compare_.starts.size(), 2u);
    EXPECT_EQ(compare_.starts[1], oldPath_.parent_path().wstring() + L"\\");
    ASSERT_TRUE(form.InComparison());
    form.RunCommand(IDM_END_COMPARE);
    EXPECT_FALSE(form.InComparison());
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 6);
}

TEST_F(Compare, ExtractOfAMixedSelectionSkipsRemovedRowsAndExportWritesTheChanges) {
    ui::FrmMain& form = StartComparison();
    ASSERT_TRUE(form.InComparison());
    const std::filesystem::path out = Folder(L"out");
    compare_.browseAnswer = out.wstring();
    SelectRows({RowNamed(L"gone.p"), RowNamed(L"data.p"), RowNamed(L"new.p"), RowNamed(L"same.p")});
    Extract(form);
    EXPECT_EQ(Files(out), (std::map<std::string, std::string>{
                              {"data.p", "12346"}, {"new.p", "hi"}, {"same.p", "same"}}));
    const std::wstring status = form.StatusText();
    EXPECT_NE(status.find(L" - 1 removed entry skipped"), std::wstring::npos) << status;

    // Dragged out, the same selection offers the new archive's entries, the removed left out.
    std::vector<std::wstring> dragged;
    form.SetDragHook([&dragged](IDataObject* data) {
        FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW)),
                         nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (SUCCEEDED(data->GetData(&format, &medium))) {
            const auto* group =
                static_cast<const FILEGROUPDESCRIPTORW*>(GlobalLock(medium.hGlobal));
            for (UINT i = 0; group && i < group->cItems; ++i) {
                dragged.push_back(group->fgd[i].cFileName);
            }
            GlobalUnlock(medium.hGlobal);
            ReleaseStgMedium(&medium);
        }
        return DWORD(DROPEFFECT_NONE);
    });
    form.DragSelectedRows();
    std::sort(dragged.begin(), dragged.end());
    EXPECT_EQ(dragged, (std::vector<std::wstring>{L"data.p", L"new.p", L"same.p"}));

    const std::filesystem::path mods = Folder(L"direct");
    compare_.browseAnswer = mods.wstring();
    form.RunCommand(IDM_EXPORT_CHANGES);
    AwaitRun(form);
    EXPECT_EQ(Files(mods), (std::map<std::string, std::string>{{"char/bin.p", Binary(64, 37)},
                                                               {"char/bio/wind.p", "b"},
                                                               {"char/data.p", "12346"},
                                                               {"char/new.p", "hi"},
                                                               {"char/size.p", "3333"}}));
    EXPECT_TRUE(form.InComparison());
    // The next extraction starts in the folder chosen, not in the archive's own below it.
    EXPECT_EQ(settings::ExtractFolder(), mods.wstring() + L"\\");
}

TEST_F(Compare, PreviewShowsAChangedEntryOldAndNewFromTheFirstDifference) {
    ui::FrmMain& form = StartComparison();
    ASSERT_TRUE(form.InComparison());
    form.ShowPreview(true);
    ASSERT_NE(form.ComparedPreview(), nullptr);
    const int row = RowNamed(L"bin.p");
    ListView_SetItemState(form.FileList(), row, LVIS_FOCUSED | LVIS_SELECTED,
                          LVIS_FOCUSED | LVIS_SELECTED);
    for (int i = 0; i < 500 && form.ComparedPreview()->Loading(); ++i) {
        Pump();
        Sleep(2);
    }
    Pump();
    const ui::ComparedContent& shown = form.ComparedPreview()->Content();
    EXPECT_TRUE(form.ComparedPreview()->Shown());
    EXPECT_TRUE(IsWindowVisible(form.ComparedPreview()->Handle()));
    EXPECT_EQ(shown.beforeSize, L"Old: 64 bytes");
    EXPECT_EQ(shown.afterSize, L"New: 64 bytes");
    ASSERT_FALSE(shown.beforeLines.empty());
    ASSERT_FALSE(shown.afterLines.empty());
    EXPECT_EQ(shown.beforeLines.front().substr(0, 8), L"00000020");
    EXPECT_EQ(shown.afterLines.front().substr(0, 8), L"00000020");
    EXPECT_NE(shown.beforeLines.front(), shown.afterLines.front());

    // A text: the old archive's on the left, the new one's on the right.
    ListView_SetItemState(form.FileList(), RowNamed(L"data.p"), LVIS_FOCUSED | LVIS_SELECTED,
                          LVIS_FOCUSED | LVIS_SELECTED);
    for (int i = 0; i < 500 && form.ComparedPreview()->Loading(); ++i) {
        Pump();
        Sleep(2);
    }
    Pump();
    const ui::ComparedContent& text = form.ComparedPreview()->Content();
    EXPECT_EQ(text.before.kind, ui::PreviewContent::Text);
    EXPECT_EQ(text.beforeLines, std::vector<std::wstring>{L"12345"});
    EXPECT_EQ(text.afterLines, std::vector<std::wstring>{L"12346"});

    // An unchanged row goes back to the pane's own view.
    ListView_SetItemState(form.FileList(), RowNamed(L"same.p"), LVIS_FOCUSED | LVIS_SELECTED,
                          LVIS_FOCUSED | LVIS_SELECTED);
    Pump();
    EXPECT_FALSE(form.ComparedPreview()->Shown());
}

TEST_F(Compare, AnArchiveThatCannotBeReadIsNamedAndAnotherListingEndsTheComparison) {
    ui::FrmMain& form = Start(newPath_.wstring());
    const std::wstring listing = form.StatusText();
    compare_.answer = Scratch() / L"missing.lgp";
    form.RunCommand(IDM_COMPARE);
    AwaitComparison(form);
    EXPECT_FALSE(form.InComparison());
    ASSERT_EQ(compare_.messages.size(), 1u);
    EXPECT_EQ(compare_.messages[0].text.rfind(L"missing.lgp could not be compared: ", 0), 0u)
        << compare_.messages[0].text;
    EXPECT_EQ(form.StatusText(), listing);
    EXPECT_EQ(ListView_GetItemCount(form.FileList()), 6);

    compare_.answer = oldPath_;
    form.RunCommand(IDM_COMPARE);
    AwaitComparison(form);
    ASSERT_TRUE(form.InComparison());
    form.ListLGP(oldPath_.wstring());
    EXPECT_FALSE(form.InComparison());
    EXPECT_EQ(ColumnCount(), 4);
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"aero/wind.p", L"bin.p", L"data.p", L"gone.p",
                                                    L"same.p", L"size.p"}));
}

} // namespace
} // namespace tesserine::uitest
