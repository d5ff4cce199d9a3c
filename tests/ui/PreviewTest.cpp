// The preview pane: View > Preview Pane shows and hides it right of the list, its
// visibility and width survive a restart, and with it hidden the list lays out as before.
#include "UiFixture.h"

#include "LgpWriter.h"
#include "TexWriter.h"
#include "settings/Settings.h"
#include "ui/PreviewPane.h"
#include "ui/CommandIds.h"

namespace tesserine::uitest {
namespace {

using settings::ReadSetting;

class Preview : public UiTest {
protected:
    bool PaneVisible(ui::FrmMain& form) {
        return form.PreviewWindow() && IsWindowVisible(form.PreviewWindow());
    }
    // Drags the splitter on the pane's left edge to the client x coordinate `x`.
    void DragSplitterTo(ui::FrmMain& form, int x) {
        HWND pane = form.PreviewWindow();
        SendMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 10));
        POINT at{x, 10};
        MapWindowPoints(form.Handle(), pane, &at, 1);
        SendMessageW(pane, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageW(pane, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Pump();
    }
    // Focuses row `row` and waits until the pane has made its content.
    const ui::PreviewContent& Focus(ui::FrmMain& form, int row) {
        ListView_SetItemState(form.FileList(), row, LVIS_FOCUSED | LVIS_SELECTED,
                              LVIS_FOCUSED | LVIS_SELECTED);
        for (int i = 0; i < 500 && form.Preview()->Loading(); ++i) {
            Pump();
            Sleep(2);
        }
        Pump();
        return form.Preview()->Content();
    }
};

// A 2 x 2 texture of 4 colours; `index` as its last pixel.
std::string Texture(char index) {
    testkit::TexSpec spec;
    spec.colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000};
    spec.pixels = std::string("\0\1\2", 3) + index;
    return testkit::BuildTex(spec);
}

TEST_F(Preview, ShownRightOfTheListAndHiddenAgainWithTheListAsBefore) {
    ui::FrmMain& form = Start(WriteExampleArchive(Scratch() / L"example.lgp").wstring());
    const RECT before = ChildRect(form.FileList());
    const int columnBefore = ListView_GetColumnWidth(form.FileList(), 0);
    EXPECT_FALSE(PaneVisible(form));
    EXPECT_FALSE(MenuChecked(IDM_PREVIEW));

    // Alt+P, as the menu shows it.
    {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_MENU] = 0x80;
        SetKeyboardState(keys);
        MSG key{form.FileList(), WM_SYSKEYDOWN, 'P', 0x20190001, 0, {}};
        const bool taken = form.TranslateAccelerators(key);
        keys[VK_MENU] = 0;
        SetKeyboardState(keys);
        ASSERT_TRUE(taken);
    }
    Pump();
    ASSERT_TRUE(PaneVisible(form));
    EXPECT_TRUE(MenuChecked(IDM_PREVIEW));
    const RECT list = ChildRect(form.FileList());
    const RECT pane = ChildRect(form.PreviewWindow());
    EXPECT_EQ(pane.left, list.right);
    EXPECT_EQ(pane.right, before.right);
    EXPECT_EQ(pane.top, list.top);
    EXPECT_EQ(pane.bottom, list.bottom);
    EXPECT_EQ(list.left, before.left);
    // Missing "PreviewWidth": a third of the window.
    EXPECT_NEAR(pane.right - pane.left, ClientWidth() / 3, 1);
    EXPECT_EQ(ListView_GetColumnWidth(form.FileList(), 0), columnBefore - (pane.right - pane.left));

    form.RunCommand(IDM_PREVIEW);
    Pump();
    EXPECT_FALSE(PaneVisible(form));
    EXPECT_FALSE(MenuChecked(IDM_PREVIEW));
    const RECT after = ChildRect(form.FileList());
    EXPECT_TRUE(EqualRect(&after, &before));
    EXPECT_EQ(ListView_GetColumnWidth(form.FileList(), 0), columnBefore);
}

TEST_F(Preview, VisibilityAndWidthSurviveARestartAndAreNoFirstStartValues) {
    ui::FrmMain& first = Start();
    EXPECT_FALSE(settings::ReadStoredSetting(L"Preview"));
    EXPECT_FALSE(settings::ReadStoredSetting(L"PreviewWidth"));
    first.ShowPreview(true);
    DragSplitterTo(first, ClientWidth() - 200);
    EXPECT_EQ(first.PreviewWidth(), 200);
    CloseWindow();
    EXPECT_EQ(ReadSetting(L"Preview"), L"1");
    EXPECT_EQ(ReadSetting(L"PreviewWidth"), L"3000");

    ui::FrmMain& second = Start();
    EXPECT_TRUE(PaneVisible(second));
    EXPECT_EQ(second.PreviewWidth(), 200);
    second.ShowPreview(false);
    CloseWindow();
    EXPECT_EQ(ReadSetting(L"Preview"), L"0");
    EXPECT_EQ(ReadSetting(L"PreviewWidth"), L"3000");
}

TEST_F(Preview, BadStoredValuesMeanHiddenAndAThird) {
    settings::WriteSetting(L"Preview", L"yes");
    settings::WriteSetting(L"PreviewWidth", L"-5");
    ui::FrmMain& form = Start();
    EXPECT_FALSE(PaneVisible(form));
    form.ShowPreview(true);
    EXPECT_NEAR(form.PreviewWidth(), ClientWidth() / 3, 1);
}

TEST_F(Preview, ShowsTheFocusedRowAsPictureTextOrHex) {
    testkit::LgpWriter w;
    w.Header(4)
        .Entry(1, "PIC.TEX", 1000)
        .Entry(2, "NOTE.TXT", 2000)
        .Entry(3, "DATA.BIN", 3000)
        .Entry(4, "BAD.TEX", 4000);
    w.Block(1000, "PIC.TEX", Texture(3))
        .Block(2000, "NOTE.TXT", "first line\r\nsecond\n")
        .Block(3000, "DATA.BIN", std::string("AB\0\1\2\3\4\5\6\7\x08\t\n\x0b\x0c\rQRST", 20))
        .Block(4000, "BAD.TEX", Texture(9));
    const auto archive = Scratch() / L"mixed.lgp";
    w.Save(archive);
    ui::FrmMain& form = Start(archive.wstring());
    form.ShowPreview(true);
    ASSERT_EQ(CellText(3, 0), L"PIC.TEX");

    const ui::PreviewContent& picture = Focus(form, 3);
    EXPECT_EQ(picture.kind, ui::PreviewContent::Picture);
    EXPECT_EQ(picture.summary, L"TEX 2 x 2, 8-bit, 1 palette");
    ASSERT_EQ(picture.width, 2u);
    ASSERT_EQ(picture.bgra.size(), 16u);
    // Red opaque as it is; the transparent last pixel shows the checkerboard.
    EXPECT_EQ(picture.bgra[2], 0xFF);
    EXPECT_EQ(picture.bgra[0], 0x00);
    EXPECT_EQ(picture.bgra[12], picture.bgra[14]);

    const ui::PreviewContent& text = Focus(form, 2);
    EXPECT_EQ(text.kind, ui::PreviewContent::Text);
    EXPECT_EQ(form.Preview()->ShownLines(), (std::vector<std::wstring>{L"first line", L"second"}));

    const ui::PreviewContent& hex = Focus(form, 1);
    EXPECT_EQ(hex.kind, ui::PreviewContent::Hex);
    const std::vector<std::wstring> hexLines = form.Preview()->ShownLines();
    ASSERT_EQ(hexLines.size(), 2u);
    EXPECT_EQ(hexLines[0],
              L"00000000  41 42 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D  AB..............");
    EXPECT_EQ(hexLines[1], L"00000010  51 52 53 54                                      QRST");

    // A texture whose pixel names a colour its palette lacks: hex, with the reason first.
    const ui::PreviewContent& damaged = Focus(form, 0);
    EXPECT_EQ(damaged.kind, ui::PreviewContent::Hex);
    EXPECT_EQ(damaged.summary.rfind(L"not a valid texture: ", 0), 0u) << damaged.summary;
    EXPECT_FALSE(form.Preview()->ShownLines().empty());

    // With a filter set, the list's first item is the text, not the listing's first row.
    form.ShowFilterBar();
    form.SetFilterText(L"note");
    ASSERT_EQ(CellText(0, 0), L"NOTE.TXT");
    const ui::PreviewContent& filtered = Focus(form, 0);
    EXPECT_EQ(filtered.kind, ui::PreviewContent::Text);
    EXPECT_EQ(form.Preview()->ShownLines(), (std::vector<std::wstring>{L"first line", L"second"}));
}

TEST_F(Preview, FollowsTheArrowKeysToTheRowTheyStopAt) {
    testkit::LgpWriter w;
    w.Header(3).Entry(1, "A.TEX", 1000).Entry(2, "B.TEX", 2000).Entry(3, "C.TEX", 3000);
    w.Block(1000, "A.TEX", Texture(0))
        .Block(2000, "B.TEX", Texture(1))
        .Block(3000, "C.TEX", Texture(2));
    const auto archive = Scratch() / L"three.lgp";
    w.Save(archive);
    ui::FrmMain& form = Start(archive.wstring());
    form.ShowPreview(true);
    ASSERT_EQ(Focus(form, 0).kind, ui::PreviewContent::Picture);
    HWND list = form.FileList();
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0x40000001);
    for (int i = 0; i < 500 && form.Preview()->Loading(); ++i) {
        Pump();
        Sleep(2);
    }
    Pump();
    EXPECT_EQ(SelectedRows(), std::vector<int>{2});
    EXPECT_TRUE(form.Preview()->Shows(form.CurrentLGP(), form.Rows()[2]));
    const ui::PreviewContent& shown = form.Preview()->Content();
    ASSERT_EQ(shown.kind, ui::PreviewContent::Picture);
    // C.TEX's last pixel: blue.
    ASSERT_EQ(shown.image.rgba.size(), 16u);
    EXPECT_EQ(std::vector<std::uint8_t>(shown.image.rgba.begin() + 12, shown.image.rgba.end()),
              (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
}

} // namespace
} // namespace tesserine::uitest
