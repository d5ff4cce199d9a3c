// The context menus of the toolbar and the rebar, and the gestures on the file list.
#include <windows.h>

#include <commctrl.h>

#include "CommandsFixture.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

using GestureTest = CommandsTest;

std::vector<UINT> MenuIds(HMENU menu) {
    std::vector<UINT> ids;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        ids.push_back((info.fType & MFT_SEPARATOR) ? 0 : info.wID);
    }
    return ids;
}

std::wstring MenuText(HMENU menu, UINT id) {
    wchar_t buffer[128] = {};
    GetMenuStringW(menu, id, buffer, 128, MF_BYCOMMAND);
    return buffer;
}

TEST_F(GestureTest, ToolbarMenuShowsFourLinesRebarMenuTwoAndAllComeBack) {
    Launch();
    HMENU toolbars = form_->ToolbarsMenu();
    const std::vector<UINT> all = {IDM_STANDARD, IDM_ADDRESS, 0, IDM_CUSTOMIZE};
    struct Case {
        HWND target;
        POINT at;
        std::vector<UINT> shown;
    };
    // The first band's gripper is the rebar's own surface.
    ASSERT_EQ(ChildWindowFromPointEx(form_->CoolBar(), POINT{2, 2}, CWP_SKIPINVISIBLE),
              form_->CoolBar());
    const Case cases[] = {
        {form_->Toolbar(), {2, 2}, all},
        {form_->CoolBar(), {2, 2}, {IDM_STANDARD, IDM_ADDRESS}},
    };
    for (const Case& c : cases) {
        std::vector<UINT> seen;
        bool ran = WhileModal(
            L"#32768", [&] { SendMessageW(c.target, WM_RBUTTONUP, 0, MAKELPARAM(c.at.x, c.at.y)); },
            [&](HWND) {
                seen = MenuIds(toolbars);
                EndMenu();
            });
        EXPECT_TRUE(ran);
        EXPECT_EQ(seen, c.shown);
        EXPECT_EQ(MenuIds(toolbars), all);
        EXPECT_EQ(MenuText(toolbars, IDM_CUSTOMIZE), L"&Customize...");
    }
    // The menu bar's View > Toolbars is the same menu.
    HMENU view = GetSubMenu(form_->MenuBar(), 2);
    EXPECT_EQ(GetSubMenu(view, 0), toolbars);
}

TEST_F(GestureTest, LeftAndMiddleReleasesShowNoMenu) {
    Launch();
    for (UINT message : {WM_LBUTTONUP, WM_MBUTTONUP}) {
        bool ran = WhileModal(
            L"#32768",
            [&] {
                SendMessageW(form_->CoolBar(), message, 0, MAKELPARAM(2, 2));
                SendMessageW(form_->Toolbar(), message, 0, MAKELPARAM(2, 2));
            },
            [](HWND) { EndMenu(); });
        EXPECT_FALSE(ran) << message;
    }
}

TEST_F(GestureTest, ChoiceInTheRebarMenuTogglesItsBand) {
    Launch();
    bool ran = WhileModal(
        L"#32768", [&] { SendMessageW(form_->CoolBar(), WM_RBUTTONUP, 0, MAKELPARAM(2, 2)); },
        [](HWND popup) {
            // First line, "&Standard Buttons", chosen with the keyboard.
            PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
        });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(form_->BandShown(0));
    EXPECT_FALSE(MenuChecked(IDM_STANDARD));
    EXPECT_EQ(MenuIds(form_->ToolbarsMenu()).size(), 4u);
}

TEST_F(GestureTest, DoubleClickAndEnterOnTheListView) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    HWND list = form_->FileList();
    SetFocus(list);
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    SendMessageW(list, WM_CHAR, 13, 0x001C0001);
    ASSERT_EQ(answers_.shellOpens.size(), 1u);
    EXPECT_NE(answers_.shellOpens[0].find(L"A.TEX"), std::wstring::npos);

    // Other keys keep the list's own behaviour.
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0x00500001);
    SendMessageW(list, WM_CHAR, L'x', 0x002D0001);
    EXPECT_EQ(answers_.shellOpens.size(), 1u);
    EXPECT_EQ(FocusedRow(), 1);

    // Anywhere on the list, also below the last row.
    RECT client{};
    GetClientRect(list, &client);
    LPARAM low = MAKELPARAM(client.right / 2, client.bottom - 4);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, low);
    SendMessageW(list, WM_LBUTTONUP, 0, low);
    EXPECT_EQ(answers_.shellOpens.size(), 2u);
}

TEST_F(GestureTest, DropListsTheFirstFileOnly) {
    std::filesystem::path first = WriteExampleArchive(Scratch() / L"first.lgp");
    testkit::LgpWriter other;
    other.Header(1).Entry(1, "Z.TEX", 43).Block(43, "Z.TEX", "z");
    other.Save(Scratch() / L"second.lgp");
    Launch();
    Drop({first.wstring(), (Scratch() / L"second.lgp").wstring()});

    EXPECT_EQ(form_->CurrentLGP(), first.wstring());
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"A.TEX", L"B.TEX", L"C.TEX"}));
    EXPECT_EQ(Caption(), L"Tesserine - first.lgp");
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{first.wstring()}));
}

TEST_F(GestureTest, DropOfAFileThatFailsStillNamesItInTheCaption) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    std::filesystem::path broken = Scratch() / L"broken.lgp";
    testkit::WriteBytes(broken, "short");
    Launch(archive.wstring());
    Drop({broken.wstring()});

    EXPECT_EQ(answers_.messages.size(), 1u);
    EXPECT_EQ(form_->CurrentLGP(), broken.wstring());
    EXPECT_EQ(Caption(), L"Tesserine - broken.lgp");
    EXPECT_EQ(Recent(), (std::vector<std::wstring>{archive.wstring()}));
}

TEST_F(GestureTest, DropWithoutFilesDoesNothing) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    Drop({});
    EXPECT_EQ(form_->CurrentLGP(), archive.wstring());
    EXPECT_EQ(Caption(), L"Tesserine - x.lgp");
    EXPECT_EQ(NameColumn().size(), 3u);
    EXPECT_TRUE(answers_.messages.empty());
}

} // namespace
} // namespace tesserine::uitest
