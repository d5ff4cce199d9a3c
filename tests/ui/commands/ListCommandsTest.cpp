// The file list as a keyboard and mouse user works it: column sorting with the header's
// arrow, Ctrl+A, the context menu, Tab between the address bar and the list, shortcuts.
#include <windows.h>

#include <commctrl.h>

#include "ClipboardText.h"
#include "CommandsFixture.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

using ListCommandsTest = CommandsTest;

// Sizes 100, 9 and 10 sort differently as texts and as numbers.
std::filesystem::path WriteNumbersArchive(const std::filesystem::path& path) {
    testkit::LgpWriter w;
    w.Header(3)
        .Entry(1, "X.TEX", 100)
        .Entry(2, "Y.TEX", 300)
        .Entry(3, "Z.TEX", 200)
        .Block(100, "X.TEX", std::string(100, 'x'))
        .Block(200, "Z.TEX", std::string(10, 'z'))
        .Block(300, "Y.TEX", std::string(9, 'y'));
    w.Save(path);
    return path;
}

// Holds the key down in the thread's keyboard state while it lives.
class HeldKey {
public:
    explicit HeldKey(int key) : key_(key) { Set(0x80); }
    ~HeldKey() { Set(0); }

private:
    void Set(BYTE state) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[key_] = state;
        SetKeyboardState(keys);
    }
    int key_;
};

int ArrowOf(HWND list, int column) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(ListView_GetHeader(list), column, &item);
    return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
}

void ClickHeader(HWND list, int column) {
    HWND header = ListView_GetHeader(list);
    RECT r{};
    Header_GetItemRect(header, column, &r);
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
}

TEST_F(ListCommandsTest, HeaderClicksSortNumbersAsNumbersAndShowTheArrow) {
    std::filesystem::path archive = WriteNumbersArchive(Scratch() / L"numbers.lgp");
    Launch(archive.wstring());
    HWND list = form_->FileList();
    EXPECT_EQ(ArrowOf(list, 0), HDF_SORTUP);
    SelectRows({1}); // Y.TEX
    struct Case {
        int column;
        std::vector<std::wstring> names;
        int arrow;
    };
    const Case cases[] = {
        {1, {L"Y.TEX", L"Z.TEX", L"X.TEX"}, HDF_SORTUP}, // 9, 10, 100
        {1, {L"X.TEX", L"Z.TEX", L"Y.TEX"}, HDF_SORTDOWN},
        {2, {L"X.TEX", L"Z.TEX", L"Y.TEX"}, HDF_SORTUP}, // 100, 200, 300
        {3, {L"X.TEX", L"Z.TEX", L"Y.TEX"}, HDF_SORTUP}, // 200, 210, 309
        {3, {L"Y.TEX", L"Z.TEX", L"X.TEX"}, HDF_SORTDOWN},
        {0, {L"X.TEX", L"Y.TEX", L"Z.TEX"}, HDF_SORTUP},
        {0, {L"Z.TEX", L"Y.TEX", L"X.TEX"}, HDF_SORTDOWN},
    };
    for (const Case& c : cases) {
        ClickHeader(list, c.column);
        EXPECT_EQ(NameColumn(), c.names) << c.column;
        for (int column = 0; column < 4; ++column) {
            EXPECT_EQ(ArrowOf(list, column), column == c.column ? c.arrow : 0) << c.column;
        }
        // The selection stays on the same entry.
        std::vector<int> selected = SelectedRows();
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(CellText(selected[0], 0), L"Y.TEX");
    }
    // Every row selected stays so, whatever the order.
    SelectRows({0, 1, 2});
    ClickHeader(list, 2);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
    // A new listing starts by name, ascending.
    ClickHeader(list, 1);
    form_->ListLGP(archive.wstring());
    EXPECT_EQ(NameColumn(), (std::vector<std::wstring>{L"X.TEX", L"Y.TEX", L"Z.TEX"}));
    EXPECT_EQ(ArrowOf(list, 0), HDF_SORTUP);
    EXPECT_EQ(ArrowOf(list, 1), 0);
}

TEST_F(ListCommandsTest, CtrlASelectsEveryRowAndDeleteDoesNothing) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    HWND list = form_->FileList();
    SetFocus(list);
    SendMessageW(list, WM_KEYDOWN, 'A', 0x001E0001); // without Ctrl: type-ahead only
    EXPECT_EQ(SelectedRows(), std::vector<int>{0});
    {
        HeldKey control(VK_CONTROL);
        SendMessageW(list, WM_KEYDOWN, 'A', 0x001E0001);
    }
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
    SendMessageW(list, WM_KEYDOWN, VK_DELETE, 0x01530001);
    EXPECT_EQ(NameColumn().size(), 3u);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(ListCommandsTest, ContextMenuOffersItsEntriesAndActsOnTheSelection) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    HWND list = form_->FileList();
    std::vector<std::wstring> texts;
    std::vector<bool> enabled;
    // `downs` reaches an entry from the keyboard (the separator is skipped); 0 closes.
    auto openWith = [&](int downs, const std::function<void()>& open) {
        return WhileModal(L"#32768", open, [&](HWND popup) {
            HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
            texts.clear();
            enabled.clear();
            for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
                wchar_t text[64] = {};
                GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
                texts.push_back(text);
                if (text[0]) {
                    enabled.push_back(
                        !(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED));
                }
            }
            for (int i = 0; i < downs; ++i) {
                PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
            }
            PostMessageW(popup, WM_KEYDOWN, downs ? VK_RETURN : VK_ESCAPE, 0);
        });
    };
    auto openMenu = [&](int downs, LPARAM at) {
        return openWith(
            downs, [&] { SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), at); });
    };

    // The menu key and Shift+F10 give no position: the menu opens at the focused row.
    SelectRows({1, 2});
    ASSERT_TRUE(openMenu(0, -1));
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"&View", L"&Extract...\tCtrl+E", L"",
                                                L"Select &All\tCtrl+A", L"&Copy Names", L"",
                                                L"Save as &PNG...", L"Copy &Image"}));
    // The picture commands want a texture in the focused row; the example's are no textures.
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true, false, false}));

    ASSERT_TRUE(openMenu(4, MAKELPARAM(20, 40)));
    EXPECT_EQ(testkit::ClipboardText(), L"B.TEX\r\nC.TEX");

    std::filesystem::path out = Folder(L"out");
    answers_.browseAnswer = out.wstring();
    ASSERT_TRUE(openMenu(2, MAKELPARAM(20, 40)));
    EXPECT_EQ(answers_.browseCalls.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(out / L"B.TEX"));
    EXPECT_TRUE(std::filesystem::exists(out / L"C.TEX"));
    EXPECT_FALSE(std::filesystem::exists(out / L"A.TEX"));

    ASSERT_TRUE(openMenu(1, MAKELPARAM(20, 40)));
    ASSERT_EQ(answers_.shellOpens.size(), 1u);
    EXPECT_NE(answers_.shellOpens[0].find(L"A.TEX"), std::wstring::npos); // the focused row

    ASSERT_TRUE(openMenu(3, MAKELPARAM(20, 40)));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));

    // Nothing selected: only Select All is offered.
    SelectRows({});
    ASSERT_TRUE(openMenu(0, -1));
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, false, false, false}));
}

TEST_F(ListCommandsTest, TabMovesBetweenTheAddressBarAndTheList) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    HWND list = form_->FileList();
    HWND edit = reinterpret_cast<HWND>(SendMessageW(form_->RecentBox(), CBEM_GETEDITCONTROL, 0, 0));
    auto tab = [&](bool shift) {
        HeldKey held(shift ? VK_SHIFT : VK_NONAME);
        MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001, 0, {}};
        return form_->TranslateAccelerators(msg);
    };
    SetFocus(list);
    EXPECT_TRUE(tab(false));
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_TRUE(tab(false));
    EXPECT_EQ(GetFocus(), list);
    EXPECT_TRUE(tab(true));
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_TRUE(tab(true));
    EXPECT_EQ(GetFocus(), list);
    // Other keys stay with the control.
    MSG down{list, WM_KEYDOWN, VK_DOWN, 0x00500001, 0, {}};
    EXPECT_FALSE(form_->TranslateAccelerators(down));
}

TEST_F(ListCommandsTest, ShortcutsOpenAndExtractAndTheMenusShowThem) {
    std::filesystem::path archive = WriteExampleArchive(Scratch() / L"x.lgp");
    Launch(archive.wstring());
    const std::pair<UINT, std::wstring> shown[] = {
        {IDM_OPEN, L"&Open\tCtrl+O"},
        {IDM_EXTRACT, L"&Extract\tCtrl+E"},
        {IDM_REFRESH, L"&Refresh\tF5"},
    };
    for (const auto& [id, text] : shown) {
        wchar_t buffer[64] = {};
        GetMenuStringW(form_->MenuBar(), id, buffer, 64, MF_BYCOMMAND);
        EXPECT_EQ(std::wstring(buffer), text);
    }
    HWND list = form_->FileList();
    {
        HeldKey control(VK_CONTROL);
        MSG open{list, WM_KEYDOWN, 'O', 0x00180001, 0, {}};
        EXPECT_TRUE(form_->TranslateAccelerators(open));
        Pump();
        MSG extract{list, WM_KEYDOWN, 'E', 0x00120001, 0, {}};
        EXPECT_TRUE(form_->TranslateAccelerators(extract));
        Pump();
    }
    EXPECT_EQ(answers_.openRequests.size(), 1u);
    EXPECT_EQ(answers_.browseCalls.size(), 1u);
    // Without Ctrl the letters are the list's.
    MSG plain{list, WM_KEYDOWN, 'O', 0x00180001, 0, {}};
    EXPECT_FALSE(form_->TranslateAccelerators(plain));
}

} // namespace
} // namespace tesserine::uitest
