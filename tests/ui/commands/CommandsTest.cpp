// The menu entries and toolbar buttons reach their operations, with their states.
#include <windows.h>

#include <commctrl.h>

#include "CommandsFixture.h"
#include "settings/Association.h"
#include "settings/Settings.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

namespace names = settings::names;

using CommandTest = CommandsTest;

TEST_F(CommandTest, OpenAsksWithFilterCaptionAndTheStoredFolderEachTime) {
    Launch();
    settings::WriteSetting(names::OpenDir, L"C:\\First\\");
    Menu(IDM_OPEN);
    settings::WriteSetting(names::OpenDir, L"C:\\Second\\");
    Click(IDT_OPEN);

    ASSERT_EQ(answers_.openRequests.size(), 2u);
    const OpenDialogRequest& request = answers_.openRequests[0];
    EXPECT_EQ(request.Filter,
              std::wstring(L"FF7 Data Files (*.lgp)\0*.lgp\0All Files (*.*)\0*.*\0\0", 50));
    EXPECT_EQ(request.Title, L"Open File");
    EXPECT_EQ(request.InitialFolder, L"C:\\First\\");
    EXPECT_EQ(answers_.openRequests[1].InitialFolder, L"C:\\Second\\");
}

TEST_F(CommandTest, OpenListsTheChosenArchiveAndStoresItsFolder) {
    std::filesystem::path archive = WriteExampleArchive(Folder(L"field") / L"archive.lgp");
    Launch();
    ChooseInOpenDialog(archive);
    Menu(IDM_OPEN);

    EXPECT_EQ(form_->CurrentLGP(), archive.wstring());
    EXPECT_EQ(Setting(names::OpenDir), archive.parent_path().wstring() + L"\\");
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX"}));
    EXPECT_EQ(Caption(), L"Tesserine - archive.lgp");
    EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(CommandTest, OpenStoresTheFolderBeforeAListingThatFails) {
    std::filesystem::path notArchive = Folder(L"data") / L"notes.txt";
    testkit::WriteBytes(notArchive, "not an archive");
    Launch();
    ChooseInOpenDialog(notArchive);
    std::wstring folderDuringError;
    answers_.onMessage = [&] { folderDuringError = Setting(names::OpenDir); };
    Menu(IDM_OPEN);

    ASSERT_EQ(answers_.messages.size(), 1u);
    EXPECT_EQ(answers_.messages[0].text, GenericErrorText());
    EXPECT_EQ(folderDuringError, notArchive.parent_path().wstring() + L"\\");
    EXPECT_EQ(form_->CurrentLGP(), notArchive.wstring());
}

TEST_F(CommandTest, CancellingOpenChangesNothing) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    settings::WriteSetting(names::OpenDir, L"C:\\Kept\\");
    Menu(IDM_OPEN);

    EXPECT_EQ(answers_.openRequests.size(), 1u);
    EXPECT_EQ(form_->CurrentLGP(), archive.wstring());
    EXPECT_EQ(NameColumn().size(), 3u);
    EXPECT_EQ(Caption(), L"Tesserine - x.lgp");
    EXPECT_EQ(Setting(names::OpenDir), L"C:\\Kept\\");
}

TEST_F(CommandTest, EachCommandReachesItsOperationFromMenuAndToolbar) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    struct Case {
        WORD menu;
        WORD button;
        std::function<std::size_t()> reached;
    };
    const Case cases[] = {
        {IDM_OPEN, IDT_OPEN, [&] { return answers_.openRequests.size(); }},
        {IDM_EXTRACT, IDT_EXTRACT, [&] { return answers_.browseCalls.size(); }},
        {IDM_VIEW, IDT_VIEW, [&] { return answers_.shellOpens.size(); }},
        {IDM_EXIT, IDT_EXIT, [&] { return static_cast<std::size_t>(exits_); }},
    };
    for (const Case& c : cases) {
        std::size_t before = c.reached();
        Menu(c.menu);
        EXPECT_EQ(c.reached(), before + 1) << "menu " << c.menu;
        Click(c.button);
        EXPECT_EQ(c.reached(), before + 2) << "button " << c.button;
    }
    EXPECT_EQ(exits_, 2);
    EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(CommandTest, ButtonsAreDispatchedByTheirTipWhereverTheyStand) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch();
    HWND toolbar = form_->Toolbar();
    // As the customize dialog does it: Exit to the third position.
    SendMessageW(toolbar, TB_MOVEBUTTON, 5, 2);
    TBBUTTON third{};
    SendMessageW(toolbar, TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&third));
    ASSERT_EQ(third.idCommand, IDT_EXIT);

    Click(IDT_EXIT);
    EXPECT_EQ(exits_, 1);
    Click(IDT_OPEN);
    EXPECT_EQ(answers_.openRequests.size(), 1u);
    // A click that carries no button's tip does nothing.
    Click(IDM_OPEN);
    EXPECT_EQ(answers_.openRequests.size(), 1u);

    // Neither the toggles nor the view modes touch the buttons' states.
    for (WORD id : {IDM_STATUSBAR, IDM_STATUSBAR, IDM_ADDRESS, IDM_ADDRESS, IDM_LIST}) {
        Menu(id);
    }
    EXPECT_TRUE(ButtonEnabled(IDT_EXIT));
    EXPECT_FALSE(ButtonEnabled(IDT_EXTRACT));

    // A listing enables Extract and View wherever they stand now.
    form_->SetCurrentLGP(archive.wstring());
    form_->ListLGP(archive.wstring());
    EXPECT_TRUE(ButtonEnabled(IDT_EXIT));
    EXPECT_TRUE(ButtonEnabled(IDT_EXTRACT));
    EXPECT_TRUE(ButtonEnabled(IDT_VIEW));
}

TEST_F(CommandTest, ToolbarButtonsShowPicturesAndTheirTips) {
    Launch();
    HWND toolbar = form_->Toolbar();
    for (LRESULT list : {SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0),
                         SendMessageW(toolbar, TB_GETHOTIMAGELIST, 0, 0)}) {
        auto images = reinterpret_cast<HIMAGELIST>(list);
        int width = 0, height = 0;
        ASSERT_TRUE(ImageList_GetIconSize(images, &width, &height));
        EXPECT_EQ(width, 24);
        EXPECT_EQ(height, 24);
        EXPECT_EQ(ImageList_GetImageCount(images), 4);
    }
    HWND tips = reinterpret_cast<HWND>(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    const std::pair<WORD, std::wstring> buttons[] = {
        {IDT_OPEN, L"Open"}, {IDT_EXTRACT, L"Extract"}, {IDT_VIEW, L"View"}, {IDT_EXIT, L"Exit"}};
    for (const auto& [id, tip] : buttons) {
        wchar_t text[80] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = toolbar;
        tool.uId = id;
        tool.lpszText = text;
        SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(std::wstring(text), tip);
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_TEXT;
        wchar_t caption[80] = {};
        info.pszText = caption;
        info.cchText = 80;
        SendMessageW(toolbar, TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(std::wstring(caption), L"") << tip;
    }
}

TEST_F(CommandTest, ViewModesKeepExactlyOneCheckAndTheRows) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    SelectRows({1, 2});
    const WORD entries[4] = {IDM_LARGE, IDM_SMALL, IDM_LIST, IDM_DETAILS};
    const DWORD styles[4] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    for (int mode : {2, 0, 1, 3, 3}) {
        Menu(entries[mode]);
        EXPECT_EQ(form_->ViewMode(), mode);
        for (int other = 0; other < 4; ++other) {
            EXPECT_EQ(MenuChecked(entries[other]), other == mode) << mode << " " << other;
        }
        EXPECT_EQ(GetWindowLongPtrW(form_->FileList(), GWL_STYLE) & LVS_TYPEMASK,
                  static_cast<LONG_PTR>(styles[mode]));
        EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX"}));
        EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 2}));
    }
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(form_->FileList())), 4);
}

TEST_F(CommandTest, BandTogglesKeepChecksRebarAndListInStep) {
    Launch();
    HWND rebar = form_->CoolBar();
    Menu(IDM_STANDARD);
    EXPECT_FALSE(MenuChecked(IDM_STANDARD));
    EXPECT_FALSE(form_->BandShown(0));
    EXPECT_TRUE(IsWindowVisible(rebar));

    Menu(IDM_ADDRESS);
    EXPECT_FALSE(MenuChecked(IDM_ADDRESS));
    EXPECT_FALSE(IsWindowVisible(rebar));
    EXPECT_EQ(ChildRect(form_->FileList()).top, 0);

    Menu(IDM_ADDRESS);
    EXPECT_TRUE(MenuChecked(IDM_ADDRESS));
    EXPECT_TRUE(form_->BandShown(1));
    EXPECT_FALSE(form_->BandShown(0));
    ASSERT_TRUE(IsWindowVisible(rebar));
    RECT bar = ChildRect(rebar);
    EXPECT_GT(bar.bottom, 0);
    EXPECT_EQ(ChildRect(form_->FileList()).top, bar.bottom);

    Menu(IDM_STANDARD);
    EXPECT_TRUE(MenuChecked(IDM_STANDARD));
    EXPECT_TRUE(form_->BandShown(0));
    EXPECT_EQ(ChildRect(form_->FileList()).top, ChildRect(rebar).bottom);
}

TEST_F(CommandTest, StatusBarToggleGivesTheListItsRoom) {
    Launch();
    int bottomWithBar = ChildRect(form_->FileList()).bottom;
    Menu(IDM_STATUSBAR);
    EXPECT_FALSE(MenuChecked(IDM_STATUSBAR));
    EXPECT_FALSE(IsWindowVisible(form_->StatusBar()));
    EXPECT_GT(ChildRect(form_->FileList()).bottom, bottomWithBar);
    Menu(IDM_STATUSBAR);
    EXPECT_TRUE(MenuChecked(IDM_STATUSBAR));
    EXPECT_TRUE(IsWindowVisible(form_->StatusBar()));
    EXPECT_EQ(ChildRect(form_->FileList()).bottom, bottomWithBar);
}

TEST_F(CommandTest, RefreshDoesNotReadTheArchiveAgain) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    testkit::LgpWriter other;
    other.Header(1).Entry(1, "Z.TEX", 43).Block(43, "Z.TEX", "z");
    other.Save(archive);

    MSG f5{form_->FileList(), WM_KEYDOWN, VK_F5, 0x003F0001, 0, {}};
    EXPECT_TRUE(form_->TranslateAccelerators(f5));
    Menu(IDM_REFRESH);
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX"}));
    EXPECT_EQ(CellText(2, 1), L"");
}

TEST_F(CommandTest, HelpTopicsStaysDisabled) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    Menu(IDM_LIST);
    Menu(IDM_STANDARD);
    EXPECT_FALSE(MenuEnabled(IDM_TOPICS));
    EXPECT_TRUE(MenuEnabled(IDM_ABOUT));
}

TEST_F(CommandTest, ExitSkipsTheSaveOfTheWindow) {
    Launch();
    Menu(IDM_LIST);
    Menu(IDM_EXIT);
    EXPECT_EQ(exits_, 1);
    // The process would be gone here; the window goes without its unload.
    form_.reset();
    EXPECT_EQ(Setting(names::View), L"3");
    Launch();
    EXPECT_EQ(form_->ViewMode(), 3);
    EXPECT_TRUE(MenuChecked(IDM_DETAILS));
}

TEST_F(CommandTest, AssociateTogglesCheckSettingAndFileType) {
    Launch();
    ASSERT_FALSE(MenuChecked(IDM_ASSOCIATE));
    Menu(IDM_ASSOCIATE);
    EXPECT_TRUE(MenuChecked(IDM_ASSOCIATE));
    EXPECT_EQ(Setting(names::Associate), L"1");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Tesserine", 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) {
        RegCloseKey(key);
    }
    Menu(IDM_ASSOCIATE);
    EXPECT_FALSE(MenuChecked(IDM_ASSOCIATE));
    EXPECT_EQ(Setting(names::Associate), L"0");
    key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Tesserine", 0, KEY_READ, &key), ERROR_SUCCESS);
    if (key) {
        RegCloseKey(key);
    }
}

TEST_F(CommandTest, AboutIsModal) {
    Launch();
    bool mainEnabledMeanwhile = true;
    bool ran = WhileModal(
        L"#32770", [&] { Menu(IDM_ABOUT); },
        [&](HWND about) {
            mainEnabledMeanwhile = IsWindowEnabled(form_->Handle()) != FALSE;
            EXPECT_EQ(GetWindow(about, GW_OWNER), form_->Handle());
            PostMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(mainEnabledMeanwhile);
    EXPECT_TRUE(IsWindowEnabled(form_->Handle()));
}

TEST_F(CommandTest, CustomizeOpensTheToolbarsDialogAndKeepsTheButtons) {
    Launch();
    bool ran = WhileModal(
        L"#32770", [&] { Menu(IDM_CUSTOMIZE); },
        [&](HWND dialog) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); });
    EXPECT_TRUE(ran);
    HWND toolbar = form_->Toolbar();
    ASSERT_EQ(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0), 6);
    const int ids[6] = {IDT_OPEN, 0, IDT_EXTRACT, IDT_VIEW, 0, IDT_EXIT};
    for (int i = 0; i < 6; ++i) {
        TBBUTTON b{};
        SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ(b.idCommand, ids[i]) << i;
    }
}

} // namespace
} // namespace tesserine::uitest
