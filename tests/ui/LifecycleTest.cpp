// Start-up, load and unload of the main window.
#include "UiFixture.h"

#include <commctrl.h>

#include <cmath>

#include "settings/Settings.h"
#include "ui/WindowHelpers.h"
#include "ui/CommandIds.h"
#include "ui/frmMainTables.h"

namespace tesserine::uitest {
namespace {

using settings::ReadSetting;
using settings::WriteSetting;

int ListStyle(HWND list) {
    return static_cast<int>(GetWindowLongPtrW(list, GWL_STYLE) & LVS_TYPEMASK);
}

TEST(ArchiveArgument, TakesTheWholeArgumentPartWithoutEnclosingQuotes) {
    struct Case {
        const wchar_t* line;
        const wchar_t* archive;
    };
    const Case cases[] = {
        {L"Tesserine.exe C:\\My Games\\char.lgp", L"C:\\My Games\\char.lgp"},
        {L"\"C:\\Program Files\\Tesserine.exe\" \"C:\\a b\\x.lgp\"", L"C:\\a b\\x.lgp"},
        {L"\"C:\\Program Files\\Tesserine.exe\" C:\\a b\\x.lgp", L"C:\\a b\\x.lgp"},
        {L"Tesserine.exe    x.lgp  ", L"x.lgp"},
        {L"Tesserine.exe", L""},
        {L"\"C:\\Program Files\\Tesserine.exe\"", L""},
        {L"Tesserine.exe \"\"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::ArchiveArgument(c.line), c.archive) << c.line;
    }
}

class Lifecycle : public UiTest {};

TEST_F(Lifecycle, FirstStartShowsTheDefaultWindow) {
    ui::FrmMain& form = Start();
    RECT r = WindowRect();
    EXPECT_EQ(r.right - r.left, 455); // 6825 twips
    EXPECT_EQ(r.bottom - r.top, 529); // 7935 twips
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_LE(std::abs((r.left + r.right) - screenWidth), 2);
    EXPECT_LE(std::abs((r.top + r.bottom) - screenHeight), 2);
    EXPECT_FALSE(IsZoomed(form.Handle()));

    EXPECT_EQ(ListStyle(form.FileList()), LVS_REPORT);
    EXPECT_TRUE(MenuChecked(IDM_DETAILS));
    EXPECT_FALSE(MenuChecked(IDM_LARGE) || MenuChecked(IDM_SMALL) || MenuChecked(IDM_LIST));
    EXPECT_TRUE(IsWindowVisible(form.CoolBar()));
    EXPECT_TRUE(form.BandShown(0) && form.BandShown(1));
    EXPECT_TRUE(IsWindowVisible(form.StatusBar()));
    EXPECT_TRUE(MenuChecked(IDM_STANDARD) && MenuChecked(IDM_ADDRESS) &&
                MenuChecked(IDM_STATUSBAR));
    EXPECT_FALSE(MenuChecked(IDM_ASSOCIATE));
    EXPECT_EQ(Caption(), L"Tesserine");
    EXPECT_FALSE(MenuEnabled(IDM_EXTRACT));
    EXPECT_FALSE(MenuEnabled(IDM_VIEW));
    EXPECT_FALSE(ButtonEnabled(IDT_EXTRACT));
    EXPECT_FALSE(ButtonEnabled(IDT_VIEW));
    EXPECT_TRUE(ButtonEnabled(IDT_OPEN) && ButtonEnabled(IDT_EXIT));
    EXPECT_FALSE(MenuEnabled(IDM_TOPICS));
    EXPECT_EQ(SendMessageW(form.RecentBox(), CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(form.ProgressBar(), PBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(form.StatusText(), L"Tesserine 2.5 Build 3 \u00a9 2026 Quillsmith");
}

TEST_F(Lifecycle, MenuBarHoldsEveryEntryWithItsCaption) {
    ui::FrmMain& form = Start();
    auto caption = [&](HMENU menu, int position) {
        wchar_t buffer[128] = {};
        GetMenuStringW(menu, position, buffer, 128, MF_BYPOSITION);
        return std::wstring(buffer);
    };
    HMENU bar = form.MenuBar();
    ASSERT_EQ(GetMenuItemCount(bar), 5);
    const wchar_t* menus[] = {L"&File", L"&Edit", L"&View", L"&Tools", L"&Help"};
    const std::vector<std::vector<std::wstring>> entries = {
        {L"&Open\tCtrl+O", L"&New Archive from Folder...", L"&Save\tCtrl+S", L"",
         L"&Extract\tCtrl+E", L"&View", L"", L"E&xit"},
        {L"&Add Files...\tIns", L"&Replace...", L"Replace with &PNG...", L"&Delete\tDel",
         L"Re&name\tF2", L"", L"Select &All\tCtrl+A"},
        {L"&Toolbars", L"Status &Bar", L"&Preview Pane\tAlt+P", L"&Folder Tree", L"",
         L"Lar&ge Icons", L"S&mall Icons", L"&List", L"&Details", L"", L"&Refresh\tF5"},
        {L"&Associate LGP files with Tesserine", L"&Verify Archive",
         L"&Find in Archives...\tCtrl+Shift+F"},
        {L"&Help Topics", L"", L"&About Tesserine..."},
    };
    for (int m = 0; m < 5; ++m) {
        EXPECT_EQ(caption(bar, m), menus[m]);
        HMENU sub = GetSubMenu(bar, m);
        ASSERT_EQ(GetMenuItemCount(sub), static_cast<int>(entries[m].size())) << menus[m];
        for (int i = 0; i < GetMenuItemCount(sub); ++i) {
            EXPECT_EQ(caption(sub, i), entries[m][i]) << menus[m] << " " << i;
        }
    }
    HMENU toolbars = form.ToolbarsMenu();
    ASSERT_EQ(GetSubMenu(GetSubMenu(bar, 2), 0), toolbars);
    const wchar_t* toolbarEntries[] = {L"&Standard Buttons", L"&Address Bar", L"",
                                       L"&Customize..."};
    ASSERT_EQ(GetMenuItemCount(toolbars), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(caption(toolbars, i), toolbarEntries[i]);
    }

    // Six toolbar positions: Open, separator, Extract, View, separator, Exit.
    ASSERT_EQ(SendMessageW(form.Toolbar(), TB_BUTTONCOUNT, 0, 0), 6);
    const int ids[] = {IDT_OPEN, 0, IDT_EXTRACT, IDT_VIEW, 0, IDT_EXIT};
    const wchar_t* tips[] = {L"Open", nullptr, L"Extract", L"View", nullptr, L"Exit"};
    for (int i = 0; i < 6; ++i) {
        TBBUTTON b{};
        SendMessageW(form.Toolbar(), TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ((b.fsStyle & BTNS_SEP) != 0, ids[i] == 0) << i;
        if (ids[i]) {
            EXPECT_EQ(b.idCommand, ids[i]);
            EXPECT_STREQ(ui::ToolTipOf(static_cast<WORD>(b.idCommand)), tips[i]);
        }
    }
    REBARBANDINFOW band{};
    wchar_t text[32] = {};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_TEXT | RBBIM_CHILD;
    band.lpText = text;
    band.cch = 32;
    ASSERT_EQ(SendMessageW(form.CoolBar(), RB_GETBANDCOUNT, 0, 0), 2);
    SendMessageW(form.CoolBar(), RB_GETBANDINFOW, 1, reinterpret_cast<LPARAM>(&band));
    EXPECT_STREQ(text, L"Address");
    EXPECT_EQ(band.hwndChild, form.RecentBox());
}

TEST_F(Lifecycle, RestartKeepsPlaceSizeMaximizedAndView) {
    ui::FrmMain& first = Start();
    SetWindowPos(first.Handle(), nullptr, 100, 80, 720, 700, SWP_NOZORDER);
    first.SetViewMode(1);
    CloseWindow();
    EXPECT_EQ(ReadSetting(L"Left"), L"1500");
    EXPECT_EQ(ReadSetting(L"Top"), L"1200");
    EXPECT_EQ(ReadSetting(L"Width"), L"10800");
    EXPECT_EQ(ReadSetting(L"Height"), L"10500");
    EXPECT_EQ(ReadSetting(L"Maximized"), L"0");
    EXPECT_EQ(ReadSetting(L"View"), L"1");

    ui::FrmMain& second = Start();
    RECT r = WindowRect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right - r.left, 720);
    EXPECT_EQ(r.bottom - r.top, 700);
    EXPECT_EQ(ListStyle(second.FileList()), LVS_SMALLICON);
    EXPECT_TRUE(MenuChecked(IDM_SMALL));
    EXPECT_FALSE(MenuChecked(IDM_DETAILS));

    ShowWindow(second.Handle(), SW_MAXIMIZE);
    Pump();
    CloseWindow();
    EXPECT_EQ(ReadSetting(L"Maximized"), L"1");
    EXPECT_EQ(ReadSetting(L"Left"), L"1500"); // the last normal-state save

    ui::FrmMain& third = Start();
    EXPECT_TRUE(IsZoomed(third.Handle()));
    ShowWindow(third.Handle(), SW_RESTORE);
    Pump();
    r = WindowRect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right - r.left, 720);
    EXPECT_EQ(r.bottom - r.top, 700);
}

TEST_F(Lifecycle, StoredSizesBeyondAnyScreenTakeTheFallback) {
    // Past the start-up's repairs (they are not below their bounds), but no pixel count.
    for (const wchar_t* name : {L"Width", L"Height", L"Left", L"Top"}) {
        settings::PrepareSettings(ui::PrimaryScreenSize());
        WriteSetting(name, L"1e308");
        Start();
        RECT r = WindowRect();
        EXPECT_EQ(r.right - r.left, 455) << name; // 6825 twips
        EXPECT_EQ(r.bottom - r.top, 529) << name; // 7935 twips
        EXPECT_GE(r.left, 0) << name;
        EXPECT_GE(r.top, 0) << name;
        EXPECT_LE(r.right, GetSystemMetrics(SM_CXSCREEN)) << name;
        EXPECT_LE(r.bottom, GetSystemMetrics(SM_CYSCREEN)) << name;
        EXPECT_EQ(ReadSetting(name), L"1e308") << name; // the stored text stays
        form_.reset();
        testkit::DeleteProgramKeys();
    }
    EXPECT_TRUE(ui::FitsInPixels(1e6, 144));
    EXPECT_FALSE(ui::FitsInPixels(1e308, 96));
    EXPECT_FALSE(ui::FitsInPixels(-1e308, 96));
}

TEST_F(Lifecycle, MinimizedCloseKeepsThePreviousPlaceAndState) {
    ui::FrmMain& first = Start();
    SetWindowPos(first.Handle(), nullptr, 100, 80, 720, 700, SWP_NOZORDER);
    CloseWindow();

    ui::FrmMain& second = Start();
    SetWindowPos(second.Handle(), nullptr, 300, 200, 800, 760, SWP_NOZORDER);
    second.SetViewMode(2);
    ShowWindow(second.Handle(), SW_MINIMIZE);
    Pump();
    ASSERT_TRUE(IsIconic(second.Handle()));
    CloseWindow();
    EXPECT_EQ(ReadSetting(L"Left"), L"1500");
    EXPECT_EQ(ReadSetting(L"Top"), L"1200");
    EXPECT_EQ(ReadSetting(L"Width"), L"10800");
    EXPECT_EQ(ReadSetting(L"Height"), L"10500");
    EXPECT_EQ(ReadSetting(L"Maximized"), L"0");
    EXPECT_EQ(ReadSetting(L"View"), L"2"); // the view is saved in every state
}

TEST_F(Lifecycle, BarsAndRecentArchivesSurviveARestart) {
    ui::FrmMain& first = Start();
    first.ShowBand(0, false);
    first.ShowBand(1, false);
    first.ShowStatusBar(false);
    CloseWindow();
    EXPECT_EQ(ReadSetting(L"Standard"), L"0");
    EXPECT_EQ(ReadSetting(L"Address"), L"0");
    EXPECT_EQ(ReadSetting(L"Status"), L"0");
    EXPECT_EQ(ReadSetting(L"Recent"), L"|");

    WriteSetting(L"Standard", L"1");
    WriteSetting(L"Recent", L"C:\\a.lgp||D:\\b.lgp|");
    ui::FrmMain& second = Start();
    EXPECT_TRUE(second.BandShown(0));
    EXPECT_FALSE(second.BandShown(1));
    EXPECT_TRUE(IsWindowVisible(second.CoolBar()));
    EXPECT_FALSE(IsWindowVisible(second.StatusBar()));
    EXPECT_TRUE(MenuChecked(IDM_STANDARD));
    EXPECT_FALSE(MenuChecked(IDM_ADDRESS) || MenuChecked(IDM_STATUSBAR));
    EXPECT_EQ(second.RecentTexts(), (std::vector<std::wstring>{L"C:\\a.lgp", L"D:\\b.lgp"}));
    EXPECT_EQ(SendMessageW(second.RecentBox(), CB_GETCURSEL, 0, 0), CB_ERR);

    second.ShowBand(0, false);
    EXPECT_FALSE(IsWindowVisible(second.CoolBar()));
    CloseWindow();
    EXPECT_EQ(ReadSetting(L"Recent"), L"C:\\a.lgp|D:\\b.lgp");
    ui::FrmMain& third = Start();
    EXPECT_FALSE(IsWindowVisible(third.CoolBar()));
}

TEST_F(Lifecycle, AssociateSettingChecksTheToolsEntry) {
    settings::PrepareSettings(ui::PrimaryScreenSize());
    WriteSetting(L"Associate", L"1");
    // Start() prepares again, which would register; read the check mark without it.
    form_ = std::make_unique<ui::FrmMain>(ui::FrmMainOptions{{}, false});
    ASSERT_TRUE(form_->Show());
    EXPECT_TRUE(MenuChecked(IDM_ASSOCIATE));
}

} // namespace
} // namespace tesserine::uitest
