#include "ui/modComDlg.h"

#include "DialogDriver.h"

#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tesserine::ui {
namespace {

namespace fs = std::filesystem;
using test::DialogDriver;

TEST(BrowseForFolder, InitialFolderNormalisation) {
    const struct {
        const wchar_t* given;
        const wchar_t* preselected;
    } cases[] = {
        {L"C:", L"C:\\"},
        {L"C:\\", L"C:\\"},
        {L"C:\\Games\\FF7\\", L"C:\\Games\\FF7"},
        {L"C:\\Games\\FF7", L"C:\\Games\\FF7"},
        {L"", L""},
        {L"C", L"C"},
        {L"\\\\", L"\\\\"},
        {L"ab\\", L"ab\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(modComDlg::NormaliseInitialFolder(c.given), c.preselected) << c.given;
    }
}

TEST(OpenDialog, AnswerSplitsIntoFolderAndOneName) {
    std::wstring buffer = L"C:\\Games\\flevel.lgp";
    buffer.resize(2048, L'\0');
    OpenDialogResult r = modComDlg::SplitOpenAnswer(buffer, 9);
    EXPECT_EQ(r.FolderPath, L"C:\\Games\\");
    ASSERT_EQ(r.FileNames.size(), 1u);
    EXPECT_EQ(r.FileNames[0], L"flevel.lgp");
    EXPECT_EQ(r.FileCount, 1);
    EXPECT_FALSE(r.Cancelled);

    std::wstring root = L"D:\\magic.lgp";
    root.resize(2048, L'\0');
    r = modComDlg::SplitOpenAnswer(root, 3);
    EXPECT_EQ(r.FolderPath, L"D:\\");
    EXPECT_EQ(r.FileNames[0], L"magic.lgp");
}

TEST(OpenDialog, CentringRoundsHalvesToEven) {
    const struct {
        int screenW, screenH, w, h;
        LONG x, y;
    } cases[] = {
        {1280, 1024, 400, 300, 440, 362},
        {1280, 1024, 401, 301, 440, 362}, // 439.5 -> 440, 361.5 -> 362
        {1280, 1024, 403, 303, 438, 360}, // 438.5 -> 438, 360.5 -> 360
        {800, 600, 1000, 700, -100, -50},
    };
    for (const auto& c : cases) {
        POINT p = modComDlg::CentredOrigin(c.screenW, c.screenH, c.w, c.h);
        EXPECT_EQ(p.x, c.x) << c.w;
        EXPECT_EQ(p.y, c.y) << c.h;
    }
}

// A folder of real files and an off-centre owner window for the real dialogs.
class RealDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The shell's browser selects folders on the drive itself reliably; the profile's
        // special folders are its own business. The shell may hold the folder open until
        // the process ends, so a run clears what an earlier one left.
        folder_ = fs::path(L"C:\\tesserine dialogs");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        fs::create_directories(folder_ / L"sub");
        std::ofstream(folder_ / L"flevel.lgp") << "x";
        std::ofstream(folder_ / L"notes.txt") << "x";
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 5, 5,
                                 240, 160, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override {
        DestroyWindow(owner_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static OpenDialogRequest Request(const std::wstring& initial) {
        return {std::wstring(L"FF7 Data Files (*.lgp)\0*.lgp\0All Files (*.*)\0*.*\0\0", 51),
                L"Open File", initial};
    }

    std::wstring Folder() const { return folder_.wstring(); }

    fs::path folder_;
    HWND owner_ = nullptr;
};

void TypeFileName(HWND dialog, const std::wstring& path) {
    HWND box = GetDlgItem(dialog, cmb13);
    if (!box) {
        box = GetDlgItem(dialog, edt1);
    }
    SetWindowTextW(box, path.c_str());
}

// Activates a fresh window at (7, 9) and tells where it stands afterwards.
POINT WhereALaterWindowStands() {
    HWND later = CreateWindowExW(0, L"STATIC", L"later", WS_OVERLAPPEDWINDOW, 7, 9, 200, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(later, SW_SHOW);
    SetActiveWindow(later);
    RECT rect;
    GetWindowRect(later, &rect);
    DestroyWindow(later);
    return {rect.left, rect.top};
}

TEST_F(RealDialogs, OpenDialogChoosesAFileCentredOnTheScreen) {
    const std::wstring file = Folder() + L"\\flevel.lgp";
    std::wstring caption;
    RECT where{};
    DialogDriver driver([&](HWND dialog) {
        caption = test::WindowText(dialog);
        GetWindowRect(dialog, &where);
        TypeFileName(dialog, file);
        test::PressButton(dialog, IDOK);
    });
    OpenDialogResult r = modComDlg::ShowOpenDialog(owner_, Request(Folder()));
    ASSERT_TRUE(driver.Acted());
    EXPECT_EQ(caption, L"Open File");
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(r.FileCount, 1);
    EXPECT_EQ(r.FolderPath, Folder() + L"\\");
    ASSERT_EQ(r.FileNames.size(), 1u);
    EXPECT_EQ(r.FileNames[0], L"flevel.lgp");

    // Centred on the primary screen, not over the owner in the corner. The platform's
    // dialog may still trim its own size by a few pixels once it is shown.
    const int slack = 16;
    EXPECT_NEAR((where.left + where.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, slack);
    EXPECT_NEAR((where.top + where.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, slack);

    // The centring hook went with the dialog: a later window stays where it is put.
    POINT later = WhereALaterWindowStands();
    EXPECT_EQ(later.x, 7);
    EXPECT_EQ(later.y, 9);
}

TEST_F(RealDialogs, OpenDialogOfSeveralFilesGivesEachName) {
    DialogDriver driver([&](HWND dialog) {
        TypeFileName(dialog, L"\"flevel.lgp\" \"notes.txt\"");
        test::PressButton(dialog, IDOK);
    });
    OpenDialogRequest request = Request(Folder());
    request.MultiSelect = true;
    OpenDialogResult r = modComDlg::ShowOpenDialog(owner_, request);
    ASSERT_TRUE(driver.Acted());
    ASSERT_FALSE(r.Cancelled);
    EXPECT_EQ(r.FolderPath, Folder() + L"\\");
    EXPECT_EQ(r.FileNames, (std::vector<std::wstring>{L"flevel.lgp", L"notes.txt"}));
    EXPECT_EQ(r.FileCount, 2);
}

TEST_F(RealDialogs, SaveDialogProposesTheNameAndAddsTheExtension) {
    SaveDialogRequest request{std::wstring(L"FF7 Data Files (*.lgp)\0*.lgp\0", 30), L"New Archive",
                              Folder(), L"new.lgp", L"lgp"};
    std::wstring caption, proposed;
    DialogDriver accept([&](HWND dialog) {
        caption = test::WindowText(dialog);
        HWND box = GetDlgItem(dialog, cmb13);
        proposed = test::WindowText(box ? box : GetDlgItem(dialog, edt1));
        test::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(modComDlg::ShowSaveDialog(owner_, request), Folder() + L"\\new.lgp");
    ASSERT_TRUE(accept.Acted());
    EXPECT_EQ(caption, L"New Archive");
    EXPECT_EQ(proposed, L"new.lgp");

    DialogDriver typed([&](HWND dialog) {
        TypeFileName(dialog, Folder() + L"\\sub\\packed");
        test::PressButton(dialog, IDOK);
    });
    EXPECT_EQ(modComDlg::ShowSaveDialog(owner_, request), Folder() + L"\\sub\\packed.lgp");
    ASSERT_TRUE(typed.Acted());

    DialogDriver cancel([](HWND dialog) { test::PressButton(dialog, IDCANCEL); });
    EXPECT_EQ(modComDlg::ShowSaveDialog(owner_, request), L"");
    ASSERT_TRUE(cancel.Acted());
}

TEST_F(RealDialogs, OpenDialogCancelGivesAnEmptyAnswer) {
    DialogDriver driver([](HWND dialog) { test::PressButton(dialog, IDCANCEL); });
    OpenDialogResult r = modComDlg::ShowOpenDialog(owner_, Request(Folder()));
    ASSERT_TRUE(driver.Acted());
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(r.FileCount, 0);
    EXPECT_TRUE(r.FileNames.empty());
    EXPECT_TRUE(r.FolderPath.empty());
}

TEST_F(RealDialogs, OpenDialogKeepsTheFilterChosenLast) {
    const std::wstring file = Folder() + L"\\notes.txt";
    DialogDriver choose([&](HWND dialog) {
        HWND filter = GetDlgItem(dialog, cmb1);
        // What the combo box tells its dialog when the user picks an item.
        SendMessageW(filter, CB_SETCURSEL, 1, 0);
        for (WORD code : {CBN_SELENDOK, CBN_SELCHANGE}) {
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, code),
                         reinterpret_cast<LPARAM>(filter));
        }
        TypeFileName(dialog, file);
        test::PressButton(dialog, IDOK);
    });
    OpenDialogResult r = modComDlg::ShowOpenDialog(owner_, Request(Folder()));
    ASSERT_TRUE(choose.Acted());
    ASSERT_FALSE(r.Cancelled);
    EXPECT_EQ(r.FileNames[0], L"notes.txt");
    EXPECT_EQ(modComDlg::CurrentFilterIndex(), 2u);

    LRESULT preselected = -1;
    DialogDriver look([&](HWND dialog) {
        preselected = SendMessageW(GetDlgItem(dialog, cmb1), CB_GETCURSEL, 0, 0);
        test::PressButton(dialog, IDCANCEL);
    });
    modComDlg::ShowOpenDialog(owner_, Request(Folder()));
    ASSERT_TRUE(look.Acted());
    EXPECT_EQ(preselected, 1);
}

TEST_F(RealDialogs, OpenDialogThatCannotShowLeavesNoCentringBehind) {
    // An owner that is no window: the dialog fails before it is created.
    DialogDriver driver([](HWND dialog) { test::PressButton(dialog, IDCANCEL); });
    HWND bogus = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7ff0));
    OpenDialogResult r = modComDlg::ShowOpenDialog(bogus, Request(Folder()));
    EXPECT_TRUE(r.Cancelled);
    EXPECT_FALSE(driver.Acted());
    POINT later = WhereALaterWindowStands();
    EXPECT_EQ(later.x, 7);
    EXPECT_EQ(later.y, 9);
}

TEST_F(RealDialogs, FolderBrowserOpensAtAnExistingFolder) {
    const std::wstring prompt = L"Choose the directory to extract the selected files to:";
    bool promptShown = false;
    DialogDriver driver([&](HWND dialog) {
        promptShown = test::HasChildWithText(dialog, prompt);
        test::PressButton(dialog, IDOK);
    });
    // The trailing backslash goes; the browser selects the folder itself.
    std::wstring chosen = modComDlg::BrowseForFolder(prompt, Folder() + L"\\sub\\", owner_);
    ASSERT_TRUE(driver.Acted());
    EXPECT_TRUE(promptShown);
    EXPECT_EQ(chosen, Folder() + L"\\sub");
}

TEST_F(RealDialogs, FolderBrowserPreselectsAFolderOnWinesUnixDrive) {
    // Under Wine the program's own folders and every Linux path are on Z:; elsewhere the
    // temporary folder stands in.
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    fs::path base = GetFileAttributesW(L"Z:\\tmp") != INVALID_FILE_ATTRIBUTES ? fs::path(L"Z:\\tmp")
                                                                              : fs::path(temp);
    // One folder per process: other runs of this suite may share the host's /tmp.
    const fs::path own = base / (L"tesserine browse " + std::to_wstring(GetCurrentProcessId()));
    fs::path folder = own / L"out";
    std::error_code ignored;
    fs::remove_all(own, ignored);
    fs::create_directories(folder);
    struct Case {
        std::wstring initial;
        std::wstring chosen;
    };
    const Case cases[] = {
        {folder.wstring() + L"\\", folder.wstring()},
        // Gone since: the nearest folder above it that still exists.
        {(folder / L"gone" / L"deeper").wstring(), folder.wstring()},
    };
    for (const Case& c : cases) {
        // As a user does, OK once the tree shows a selection: Wine fills it in later on a
        // loaded machine.
        DialogDriver driver([](HWND dialog) {
            HWND tree = test::FindChildByClass(dialog, WC_TREEVIEWW);
            for (int i = 0; i < 250 && tree != nullptr && TreeView_GetSelection(tree) == nullptr;
                 ++i) {
                Sleep(20);
            }
            test::PressButton(dialog, IDOK);
        });
        std::wstring chosen = modComDlg::BrowseForFolder(L"Pick", c.initial, owner_);
        ASSERT_TRUE(driver.Acted());
        EXPECT_EQ(chosen, c.chosen) << c.initial;
    }
    fs::remove_all(own, ignored);
}

TEST_F(RealDialogs, FolderBrowserReturnsADriveRootWithItsBackslash) {
    DialogDriver driver([](HWND dialog) { test::PressButton(dialog, IDOK); });
    std::wstring chosen = modComDlg::BrowseForFolder(L"Pick", L"C:", owner_);
    ASSERT_TRUE(driver.Acted());
    EXPECT_EQ(chosen, L"C:\\");
}

TEST_F(RealDialogs, FolderBrowserCancelGivesEmptyText) {
    for (const std::wstring& initial :
         {Folder(), Folder() + L"\\missing", std::wstring(L""), std::wstring(L"C")}) {
        DialogDriver driver([](HWND dialog) { test::PressButton(dialog, IDCANCEL); });
        EXPECT_EQ(modComDlg::BrowseForFolder(L"Pick", initial, owner_), L"") << initial;
        EXPECT_TRUE(driver.Acted()) << initial;
    }
}

TEST_F(RealDialogs, FolderBrowserOkWithNothingSelectedGivesEmptyText) {
    // With nothing preselected Wine's tree has no selection and its OK answers the
    // Desktop, a folder outside the drives that the user never saw.
    for (const std::wstring& initial : {std::wstring(L""), std::wstring(L"C")}) {
        DialogDriver driver([](HWND dialog) {
            test::PressButton(dialog, IDOK);
            if (IsWindow(dialog)) { // OK refused, as Windows does without a folder
                test::PressButton(dialog, IDCANCEL);
            }
        });
        EXPECT_EQ(modComDlg::BrowseForFolder(L"Pick", initial, owner_), L"") << initial;
        EXPECT_TRUE(driver.Acted()) << initial;
    }
}

} // namespace
} // namespace tesserine::ui
