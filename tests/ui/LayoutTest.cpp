// The layout pass: the list between the bars, column 1 and the status line following the
// window's size, from the design margins.
#include "UiFixture.h"

#include <commctrl.h>

#include "settings/Settings.h"

namespace tesserine::uitest {
namespace {

class Layout : public UiTest {
protected:
    int Height(HWND control) {
        if (!IsWindowVisible(control)) {
            return 0;
        }
        RECT r{};
        GetWindowRect(control, &r);
        return r.bottom - r.top;
    }
    int ColumnWidth(int column) { return ListView_GetColumnWidth(form_->FileList(), column); }
    int FirstPanelEnd() {
        int parts[2] = {};
        SendMessageW(form_->StatusBar(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts));
        return parts[0];
    }
    int PanelWidth(int index) {
        int parts[2] = {};
        SendMessageW(form_->StatusBar(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts));
        return index == 0 ? parts[0] : parts[1] - parts[0];
    }
    // At 96 dots per inch: 15 twips to a pixel.
    void ExpectLayout(bool maximized) {
        ui::FrmMain& form = *form_;
        int cb = Height(form.CoolBar());
        int sb = Height(form.StatusBar());
        RECT list = ChildRect(form.FileList());
        EXPECT_EQ(list.left, -1);
        EXPECT_EQ(list.top, cb);
        EXPECT_EQ(list.right - list.left, ClientWidth() + 2);
        EXPECT_EQ(list.bottom - list.top, ClientHeight() - cb - sb + 2);
        if (ClientWidth() >= 259) {
            EXPECT_EQ(ColumnWidth(0), ClientWidth() - 259); // 3885 twips
        }
        for (int column = 1; column < 4; ++column) {
            EXPECT_EQ(ColumnWidth(column), 80);
        }
        RECT window = WindowRect();
        int windowWidth = window.right - window.left;
        RECT progress = ChildRect(form.ProgressBar());
        EXPECT_EQ(progress.left, windowWidth - (maximized ? 167 : 181));
        EXPECT_EQ(progress.top, ClientHeight() - 17);
        EXPECT_EQ(FirstPanelEnd(), windowWidth - (maximized ? 169 : 184));
        EXPECT_EQ(PanelWidth(1), 158); // 2370 twips
    }
};

TEST_F(Layout, FollowsResizeAndMaximize) {
    ui::FrmMain& form = Start();
    ExpectLayout(false);
    int designColumn = ColumnWidth(0);
    // The design window: the progress bar at 4105 and its design width.
    RECT progress = ChildRect(form.ProgressBar());
    EXPECT_EQ(progress.right - progress.left, 156);

    SetWindowPos(form.Handle(), nullptr, 0, 0, 555, 600, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    ExpectLayout(false);
    EXPECT_EQ(ColumnWidth(0), designColumn + 100); // wider by 1500 twips

    ShowWindow(form.Handle(), SW_MAXIMIZE);
    Pump();
    ExpectLayout(true);
    ShowWindow(form.Handle(), SW_RESTORE);
    Pump();
    ExpectLayout(false);
}

TEST_F(Layout, MaximizedStartIsLaidOutForTheMaximizedWindow) {
    settings::PrepareSettings();
    settings::WriteSetting(L"Maximized", L"1");
    ui::FrmMain& form = Start();
    ASSERT_TRUE(IsZoomed(form.Handle()));
    ExpectLayout(true);
}

TEST_F(Layout, HiddenBarsGiveTheirRoomToTheList) {
    ui::FrmMain& form = Start();
    RECT progressBefore = ChildRect(form.ProgressBar());
    form.ShowStatusBar(false);
    form.ArrangeControls();
    ExpectLayout(false);
    RECT list = ChildRect(form.FileList());
    EXPECT_EQ(list.bottom, ClientHeight() + 2);
    RECT progressAfter = ChildRect(form.ProgressBar());
    EXPECT_EQ(progressAfter.top, progressBefore.top);
    EXPECT_EQ(progressAfter.left, progressBefore.left);

    form.ShowBand(0, false);
    form.ShowBand(1, false);
    form.ArrangeControls();
    EXPECT_FALSE(IsWindowVisible(form.CoolBar()));
    list = ChildRect(form.FileList());
    EXPECT_EQ(list.top, 0);
    EXPECT_EQ(list.bottom - list.top, ClientHeight() + 2);

    form.ShowBand(1, true);
    form.ArrangeControls();
    EXPECT_TRUE(IsWindowVisible(form.CoolBar()));
    EXPECT_EQ(ChildRect(form.FileList()).top, Height(form.CoolBar()));
}

TEST_F(Layout, VeryNarrowWindowKeepsColumnOneAndLaysOutTheRest) {
    ui::FrmMain& form = Start();
    int designColumn = ColumnWidth(0);
    EXPECT_EQ(designColumn, ClientWidth() - 259);
    SetWindowPos(form.Handle(), nullptr, 0, 0, 200, 300, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    ASSERT_LT(ClientWidth(), 259);
    EXPECT_EQ(ColumnWidth(0), designColumn);
    ExpectLayout(false); // the bands wrap: the list sits under the taller rebar
}

TEST_F(Layout, MinimizingMovesNothing) {
    ui::FrmMain& form = Start();
    RECT list = ChildRect(form.FileList());
    int column = ColumnWidth(0);
    int panel = FirstPanelEnd();
    ShowWindow(form.Handle(), SW_MINIMIZE);
    Pump();
    form.ArrangeControls();
    RECT after{};
    GetWindowRect(form.FileList(), &after);
    EXPECT_EQ(after.right - after.left, list.right - list.left);
    EXPECT_EQ(after.bottom - after.top, list.bottom - list.top);
    EXPECT_EQ(ColumnWidth(0), column);
    EXPECT_EQ(FirstPanelEnd(), panel);
    ShowWindow(form.Handle(), SW_RESTORE);
    Pump();
    ExpectLayout(false);
}

TEST_F(Layout, DesignMarginsAreCapturedBeforeTheStoredSize) {
    settings::PrepareSettings();
    settings::WriteSetting(L"Width", L"15000");
    settings::WriteSetting(L"Height", L"12000");
    form_ = std::make_unique<ui::FrmMain>(ui::FrmMainOptions{{}, false});
    ASSERT_TRUE(form_->Show());
    Pump();
    const ui::MarginTable& margins = form_->ControlMargins();
    EXPECT_EQ(margins.at(L"lstFiles").at(L"Width"), -30);
    EXPECT_EQ(margins.at(L"lstFiles.ColumnHeaders(1)").at(L"Width"), 3885);
    EXPECT_EQ(margins.at(L"prgExtract").at(L"Top"), 250);
    EXPECT_EQ(margins.at(L"StatusBar.Panels(2)").at(L"Width"), 6705 - 2370);
    EXPECT_TRUE(margins.at(L"mnuFile").empty());
    ExpectLayout(false);
}

} // namespace
} // namespace tesserine::uitest
