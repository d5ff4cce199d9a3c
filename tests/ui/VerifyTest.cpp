// Tools, Verify Archive: the report window and the status line.
#include "UiFixture.h"

#include <commctrl.h>

#include "ClipboardText.h"
#include "GameArchive.h"
#include "ui/CommandIds.h"
#include "ui/frmVerify.h"

namespace tesserine::uitest {
namespace {

// The helpers find the report by its window class and its controls by id, so the tests read what
// is shown and need no access to the report's object.
class Verifying : public UiTest {
protected:
    // Chooses the menu entry as a click on it does.
    HWND ChooseVerify() {
        SendMessageW(form_->Handle(), WM_COMMAND, MAKEWPARAM(IDM_VERIFY, 0), 0);
        Pump();
        return FindWindowW(ui::kVerifyClassName, nullptr);
    }
    static std::wstring Cell(HWND list, int row, int column) {
        wchar_t buffer[512] = {};
        ListView_GetItemText(list, row, column, buffer, static_cast<int>(std::size(buffer)));
        return buffer;
    }
    static std::wstring StatusOf(HWND report) {
        wchar_t buffer[512] = {};
        // SB_GETTEXTW takes no buffer length: the text of part 0 must fit in the 512 characters
        // here.
        SendMessageW(GetDlgItem(report, ui::kVerifyStatusId), SB_GETTEXTW, 0,
                     reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
    void TearDown() override {
        // The report goes before the base class takes down the rest. One left behind would be
        // found by class name in the next test.
        if (HWND report = FindWindowW(ui::kVerifyClassName, nullptr)) {
            DestroyWindow(report);
        }
        UiTest::TearDown();
    }
};

TEST_F(Verifying, ReportWindowListsTheFindingsSortsAndCopies) {
    ui::FrmMain& form = Start();
    EXPECT_FALSE(MenuEnabled(IDM_VERIFY)); // nothing listed yet

    auto a = testkit::BuildGameArchive({{"aa.tex", "", "hello"}, {"ab.p", "", "world!"}});
    // Each of the three changes is made in the writer before Save and accounts for one of the
    // three expected rows.
    a.writer.Int16(a.SlotAt(1) + 2, 0);    // aa.tex outside its slot
    a.writer.Bytes(a.offsets[1], "AB.P");  // a case-only block name
    // 14 is the length of "FINAL FANTASY7", so exactly that text goes from the end of the file.
    a.writer.Resize(a.writer.Size() - 14); // no terminator
    const std::filesystem::path path = Scratch() / L"bad.lgp";
    a.writer.Save(path);
    form.SetCurrentLGP(path.wstring());
    form.ListLGP(path.wstring());
    ASSERT_TRUE(MenuEnabled(IDM_VERIFY));

    HWND report = ChooseVerify();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(GetWindow(report, GW_OWNER), form.Handle());
    EXPECT_TRUE(GetWindowLongPtrW(report, GWL_STYLE) & WS_THICKFRAME); // resizable
    wchar_t title[128] = {};
    GetWindowTextW(report, title, 128);
    EXPECT_STREQ(title, L"Verify - bad.lgp");
    const std::wstring closing = L"1 error, 0 warnings, 2 notes in bad.lgp";
    EXPECT_EQ(StatusOf(report), closing);
    EXPECT_EQ(form.StatusText(), closing);

    HWND list = GetDlgItem(report, ui::kVerifyListId);
    // The order before any sorting: the error first, then the notes, with the one about the whole
    // archive ahead of the one about an entry.
    const std::wstring rows[3][3] = {
        {L"Error", L"0 aa.tex", L"it lies outside its lookup slot 1: the game may not find aa.tex"},
        {L"Note", L"(archive)", L"the file does not end with \"FINAL FANTASY7\""},
        {L"Note", L"1 ab.p", L"its block header names it \"AB.P\" (letter case differs)"},
    };
    ASSERT_EQ(ListView_GetItemCount(list), 3);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(Cell(list, r, c), rows[r][c]) << r << "," << c;
        }
    }

    // A click on Finding sorts by it; a second one turns the order around.
    NMLISTVIEW click{};
    // The notification goes straight to the report, as the list would send it after a header
    // click. Columns count from 0, so iSubItem 2 is Finding.
    click.hdr = {list, ui::kVerifyListId, static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iSubItem = 2;
    SendMessageW(report, WM_NOTIFY, ui::kVerifyListId, reinterpret_cast<LPARAM>(&click));
    // Ascending by text gives "it lies", "its block", "the file": the space after "it" sorts
    // before the "s" of "its".
    EXPECT_EQ(Cell(list, 0, 1), L"0 aa.tex");
    EXPECT_EQ(Cell(list, 1, 1), L"1 ab.p");
    EXPECT_EQ(Cell(list, 2, 1), L"(archive)");
    SendMessageW(report, WM_NOTIFY, ui::kVerifyListId, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(Cell(list, 0, 1), L"(archive)");

    HWND copy = GetDlgItem(report, ui::kVerifyCopyId);
    SendMessageW(report, WM_COMMAND, MAKEWPARAM(ui::kVerifyCopyId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(copy));
    // The copy follows the order on screen, which is descending by Finding after the second click,
    // so the error comes last. Tabs part the cells, and the report's status text closes the copy.
    EXPECT_EQ(testkit::ClipboardText(),
              L"Severity\tEntry\tFinding\r\n"
              L"Note\t(archive)\tthe file does not end with \"FINAL FANTASY7\"\r\n"
              L"Note\t1 ab.p\tits block header names it \"AB.P\" (letter case differs)\r\n"
              L"Error\t0 aa.tex\tit lies outside its lookup slot 1: the game may not find "
              L"aa.tex\r\n" +
                  closing + L"\r\n");

    // The list follows the window's size.
    RECT before{}, after{};
    GetWindowRect(list, &before);
    // SetWindowPos sends the size message before it returns, so no Pump is needed before the list
    // is measured.
    SetWindowPos(report, nullptr, 0, 0, 900, 600, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(list, &after);
    EXPECT_GT(after.right - after.left, before.right - before.left);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
}

TEST_F(Verifying, CleanArchiveSaysSoInTheStatusBarAndOneReportStaysOpen) {
    auto a = testkit::BuildGameArchive({{"aa.tex", "", "hello"}});
    const std::filesystem::path path = Scratch() / L"good.lgp";
    a.writer.Save(path);
    ui::FrmMain& form = Start(path.wstring());
    HWND first = ChooseVerify();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(form.StatusText(), L"Verified: no problems found");
    EXPECT_EQ(StatusOf(first), L"0 errors, 0 warnings, 0 notes in good.lgp");
    EXPECT_EQ(ListView_GetItemCount(GetDlgItem(first, ui::kVerifyListId)), 0);
    HWND second = ChooseVerify();
    // Either the first window is used again or it is closed for a new one. The check fails if the
    // first is still there beside a different one.
    EXPECT_FALSE(IsWindow(first) && first != second);
}

TEST_F(Verifying, TheCauseComesFirstOnceWithItsCount) {
    std::vector<testkit::GameEntry> entries;
    for (int k = 0; k < 10; ++k) {
        entries.push_back({"e" + std::to_string(k) + ".p", "", std::string(20, 'x')});
    }
    auto a = testkit::BuildGameArchive(entries);
    // A block here takes 44 bytes: 20 for the name, 4 for the size and 20 of data. The size
    // becomes 20 + 220 = 240, so e2.p ends exactly where the block of e7.p does. It covers e3.p to
    // e7.p: the neighbour and the 4 others in the expected text.
    a.writer.Int32(a.offsets[2] + 20, 20 + 5 * 44); // e2.p over the five blocks behind it
    a.writer.Bytes(a.offsets[8], "E8.P");           // and a note of its own
    const std::filesystem::path path = Scratch() / L"grown.lgp";
    a.writer.Save(path);
    Start(path.wstring());
    HWND report = ChooseVerify();
    ASSERT_NE(report, nullptr);
    HWND list = GetDlgItem(report, ui::kVerifyListId);
    // The five overlapped entries get no rows of their own; the second row is the note on e8.p,
    // which lies behind the covered range.
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_EQ(Cell(list, 0, 0), L"Error");
    EXPECT_EQ(Cell(list, 0, 1), L"2 e2.p");
    EXPECT_NE(Cell(list, 0, 2)
                  .find(L"runs past its neighbour's, entry 3 (e3.p); 4 entries after "
                        L"it overlap too"),
              std::wstring::npos)
        << Cell(list, 0, 2);
    EXPECT_EQ(Cell(list, 1, 0), L"Note");
    EXPECT_EQ(StatusOf(report), L"1 error, 0 warnings, 1 note in grown.lgp");
}

// What the menu showed while an extraction ran: read by a window whose message the run's
// own message pump delivers.
bool g_verifyEnabledDuringRun = true;
LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        const UINT state = GetMenuState(reinterpret_cast<HMENU>(lParam), IDM_VERIFY, MF_BYCOMMAND);
        g_verifyEnabledDuringRun = (state & (MF_GRAYED | MF_DISABLED)) == 0;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(Verifying, NotWhileAnExtractionRuns) {
    auto a = testkit::BuildGameArchive({{"aa.tex", "", "hello"}, {"ab.p", "", "world!"}});
    const std::filesystem::path path = Scratch() / L"good.lgp";
    a.writer.Save(path);
    ui::FrmMain& form = Start(path.wstring());
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VerifyProbe";
    RegisterClassW(&wc);
    HWND probe = CreateWindowExW(0, L"VerifyProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 wc.hInstance, nullptr);
    ASSERT_NE(probe, nullptr);
    prompts_.browseAnswer = Folder(L"out").wstring();
    SelectRows({0, 1});
    // Posted, not sent: both messages stay in the queue until the run started by Extract pumps
    // them. They have to be queued before that call, which returns after the run.
    PostMessageW(probe, WM_APP, 0, reinterpret_cast<LPARAM>(form.MenuBar()));
    PostMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(IDM_VERIFY, 0), 0);
    Extract(form);
    // The flag starts as true, so false also proves that the probe ran.
    EXPECT_FALSE(g_verifyEnabledDuringRun);
    EXPECT_EQ(FindWindowW(ui::kVerifyClassName, nullptr), nullptr); // the command waited
    EXPECT_TRUE(MenuEnabled(IDM_VERIFY));
    DestroyWindow(probe);
}

} // namespace
} // namespace tesserine::uitest
