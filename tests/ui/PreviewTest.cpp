// The preview pane: View > Preview Pane shows and hides it right of the list, its
// visibility and width survive a restart, and with it hidden the list lays out as before.
#include "UiFixture.h"

#include "settings/Settings.h"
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
};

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

} // namespace
} // namespace tesserine::uitest
