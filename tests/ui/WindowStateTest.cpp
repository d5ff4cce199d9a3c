// What the window shows and where the keyboard is after its commands: a listing that no
// longer matches its file, the focus after a run, the repaint of a new view mode, the
// Cancel button beside the status text, the sort arrow after a failed listing.
#include "UiFixture.h"

#include <commctrl.h>

#include <filesystem>

#include "LgpWriter.h"
#include "settings/Settings.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

namespace fs = std::filesystem;
using settings::ReadSetting;

// Three entries X.TEX, Y.TEX, Z.TEX of 4 bytes each, moved over `path` as a user's copy
// of another archive would be.
void ReplaceWithAnotherArchive(const fs::path& path) {
    testkit::LgpWriter w;
    w.Header(3).Entry(1, "X.TEX", 200).Entry(2, "Y.TEX", 300).Entry(3, "Z.TEX", 400);
    w.Block(200, "X.TEX", "xxxx").Block(300, "Y.TEX", "yyyy").Block(400, "Z.TEX", "zzzz");
    const fs::path other = path.parent_path() / L"other.lgp";
    w.Save(other);
    fs::rename(other, path);
}

class WindowState : public UiTest {
protected:
    std::vector<std::wstring> Names() {
        std::vector<std::wstring> names;
        for (int i = 0; i < static_cast<int>(form_->Rows().size()); ++i) {
            names.push_back(CellText(i, 0));
        }
        return names;
    }
    bool NameArrowShown() {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(ListView_GetHeader(form_->FileList()), 0, &item);
        return (item.fmt & (HDF_SORTUP | HDF_SORTDOWN)) != 0;
    }
};

TEST_F(WindowState, ListingOfAReplacedArchiveIsListedAgainNotExtractedOrViewed) {
    const fs::path archive = WriteExampleArchive(Scratch() / L"example.lgp");
    ui::FrmMain& form = Start(archive.wstring());
    const std::wstring extractDir = ReadSetting(L"ExtractDir");
    const fs::path out = Folder(L"out");
    prompts_.browseAnswer = out.wstring();
    // Replaced while the folder browser is open: the rows name bytes of another file.
    prompts_.onBrowse = [&] { ReplaceWithAnotherArchive(archive); };
    form.SelectAllRows();
    Extract(form);

    const std::wstring changed =
        L"example.lgp has changed since it was listed. It is listed again.";
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, changed);
    EXPECT_EQ(prompts_.messages[0].type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_EQ(ReadSetting(L"ExtractDir"), extractDir);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"X.TEX", L"Y.TEX", L"Z.TEX"}));
    EXPECT_EQ(form.StatusText(), L"3 files are contained in example.lgp");

    // F5 repaints only: the listing stays what it was.
    prompts_.messages.clear();
    prompts_.onBrowse = nullptr;
    WriteExampleArchive(Scratch() / L"other.lgp");
    fs::rename(Scratch() / L"other.lgp", archive);
    form.RunCommand(IDM_REFRESH);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"X.TEX", L"Y.TEX", L"Z.TEX"}));
    EXPECT_TRUE(prompts_.messages.empty());

    // Nor is a row of the old listing viewed.
    form.ViewCommand();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, changed);
    EXPECT_TRUE(prompts_.shellOpens.empty());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX"}));

    // Listed again, the same file extracts as usual.
    prompts_.messages.clear();
    form.SelectAllRows();
    Extract(form);
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(fs::file_size(out / L"A.TEX"), 5000u);
}

TEST_F(WindowState, RowBeyondTheEndOfAFailedListingIsCorrupt) {
    // B.TEX starts beyond the end: the listing stops there and leaves its row unread.
    testkit::LgpWriter w;
    w.Header(2).Entry(1, "A.TEX", 200).Entry(2, "B.TEX", 90000);
    w.Block(200, "A.TEX", "aaaa");
    const fs::path archive = Scratch() / L"broken.lgp";
    w.Save(archive);
    ui::FrmMain& form = Start(archive.wstring());
    ASSERT_EQ(prompts_.messages.size(), 1u); // the listing's own error
    prompts_.messages.clear();
    const std::wstring extractDir = ReadSetting(L"ExtractDir");
    prompts_.browseAnswer = Folder(L"out").wstring();

    SelectRows({1});
    Extract(form);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, kCorruptText);
    EXPECT_EQ(ReadSetting(L"ExtractDir"), extractDir);

    ListView_SetItemState(form.FileList(), 1, LVIS_FOCUSED, LVIS_FOCUSED);
    form.ViewCommand();
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[1].text, kCorruptText);
    EXPECT_TRUE(prompts_.shellOpens.empty());
}

TEST_F(WindowState, RunGivesTheKeyboardBackToTheList) {
    ui::FrmMain& form = Start(WriteExampleArchive(Scratch() / L"example.lgp").wstring());
    SetFocus(form.FileList());
    prompts_.browseAnswer = Folder(L"out").wstring();
    form.SelectAllRows();
    Extract(form);
    Pump();
    ASSERT_TRUE(IsWindowEnabled(form.FileList()));
    EXPECT_EQ(GetFocus(), form.FileList());
}

TEST_F(WindowState, NewViewModeIsPaintedAtOnce) {
    ui::FrmMain& form = Start(WriteExampleArchive(Scratch() / L"example.lgp").wstring());
    for (UINT id : {IDM_LARGE, IDM_SMALL, IDM_LIST, IDM_DETAILS}) {
        UpdateWindow(form.FileList());
        ASSERT_FALSE(GetUpdateRect(form.FileList(), nullptr, FALSE));
        form.RunCommand(static_cast<WORD>(id));
        EXPECT_TRUE(GetUpdateRect(form.FileList(), nullptr, FALSE)) << id;
    }
}

TEST_F(WindowState, CancelButtonLeavesTheStatusTextUncovered) {
    for (int dpi : {96, 144}) {
        ui::FrmMain& form = Start(WriteExampleArchive(Scratch() / L"example.lgp").wstring());
        if (dpi != form.Dpi()) {
            // The window at another scale, as a move to such a screen makes it.
            RECT r = WindowRect();
            SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                         reinterpret_cast<LPARAM>(&r));
        }
        prompts_.browseAnswer = Folder(L"out").wstring();
        RECT cancel{};
        RECT panel{};
        RECT progress{};
        bool looked = false;
        // Looked at from inside the run, once the window has placed its controls.
        form.SetRunObserver([&](std::size_t done) {
            if (done == 1 && !looked) {
                looked = true;
                cancel = ChildRect(form.CancelButton());
                progress = ChildRect(form.ProgressBar());
                SendMessageW(form.StatusBar(), SB_GETRECT, 0, reinterpret_cast<LPARAM>(&panel));
                MapWindowPoints(form.StatusBar(), form.Handle(), reinterpret_cast<POINT*>(&panel),
                                2);
            }
        });
        form.SelectAllRows();
        Extract(form);
        ASSERT_TRUE(looked) << dpi;
        RECT overlap{};
        EXPECT_FALSE(IntersectRect(&overlap, &cancel, &panel)) << dpi;
        EXPECT_FALSE(IntersectRect(&overlap, &cancel, &progress)) << dpi;
        EXPECT_LE(cancel.right, ClientWidth()) << dpi;
        EXPECT_GT(cancel.right - cancel.left, 0) << dpi;
        // After the run the progress bar has its whole length again.
        EXPECT_GT(ChildRect(form.ProgressBar()).right, cancel.left) << dpi;
        CloseWindow();
    }
}

TEST_F(WindowState, FailedListingShowsNoSortArrowUntilSorted) {
    const fs::path good = WriteExampleArchive(Scratch() / L"example.lgp");
    ui::FrmMain& form = Start(good.wstring());
    EXPECT_TRUE(NameArrowShown());

    testkit::LgpWriter w;
    w.Header(2).Entry(1, "Z.TEX", 200).Entry(2, "A.TEX", 90000).Block(200, "Z.TEX", "zz");
    const fs::path broken = Scratch() / L"broken.lgp";
    w.Save(broken);
    form.SetCurrentLGP(broken.wstring());
    form.ListLGP(broken.wstring());
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Z.TEX", L"A.TEX"})); // table order
    EXPECT_FALSE(NameArrowShown());

    form.SortByColumn(0);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A.TEX", L"Z.TEX"}));
    EXPECT_TRUE(NameArrowShown());
    EXPECT_TRUE(form.SortAscending());
}

} // namespace
} // namespace tesserine::uitest
