// The layout pass: the list between the bars, column 1 and the status line following the
// window's size, from the design margins.
#include "UiFixture.h"

#include <commctrl.h>

#include "settings/Settings.h"
#include "ui/WindowHelpers.h"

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
    // The design's twips in pixels at one dots per inch.
    struct Pixels {
        int dpi;
        int listLeft;        // -15
        int listOver;        // 30, beyond the client width and into the status bar
        int columnMargin;    // 3885
        int otherColumns;    // 1200
        int progressLeft[2]; // 2720 normal, 2500 maximized
        int progressTop;     // 250
        int panelEnd[2];     // 2760 normal, 2540 maximized
        int panelTwo;        // 2370
    };
    static constexpr Pixels k96 = {96, -1, 2, 259, 80, {181, 167}, 17, {184, 169}, 158};
    static constexpr Pixels k144 = {144, -2, 3, 389, 120, {272, 250}, 25, {276, 254}, 237};

    void ExpectLayout(bool maximized, const Pixels& px = k96) {
        ui::FrmMain& form = *form_;
        int cb = Height(form.CoolBar());
        int sb = Height(form.StatusBar());
        RECT list = ChildRect(form.FileList());
        EXPECT_EQ(list.left, px.listLeft) << px.dpi;
        EXPECT_EQ(list.top, cb) << px.dpi;
        EXPECT_EQ(list.right - list.left, ClientWidth() + px.listOver) << px.dpi;
        EXPECT_EQ(list.bottom - list.top, ClientHeight() - cb - sb + px.listOver) << px.dpi;
        if (ClientWidth() >= px.columnMargin) {
            EXPECT_EQ(ColumnWidth(0), ClientWidth() - px.columnMargin) << px.dpi;
        }
        for (int column = 1; column < 4; ++column) {
            EXPECT_EQ(ColumnWidth(column), px.otherColumns) << px.dpi;
        }
        RECT window = WindowRect();
        int windowWidth = window.right - window.left;
        RECT progress = ChildRect(form.ProgressBar());
        EXPECT_EQ(progress.left, windowWidth - px.progressLeft[maximized]) << px.dpi;
        EXPECT_EQ(progress.top, ClientHeight() - px.progressTop) << px.dpi;
        EXPECT_EQ(FirstPanelEnd(), windowWidth - px.panelEnd[maximized]) << px.dpi;
        EXPECT_EQ(PanelWidth(1), px.panelTwo) << px.dpi;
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
    settings::PrepareSettings(ui::PrimaryScreenSize());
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
    ASSERT_EQ(SendMessageW(form.CoolBar(), RB_GETROWCOUNT, 0, 0), 1);
    int oneRow = Height(form.CoolBar());
    SetWindowPos(form.Handle(), nullptr, 0, 0, 200, 300, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    ASSERT_LT(ClientWidth(), 259);
    EXPECT_EQ(ColumnWidth(0), designColumn);
    // The bands wrap: the list sits under the taller rebar.
    EXPECT_EQ(SendMessageW(form.CoolBar(), RB_GETROWCOUNT, 0, 0), 2);
    EXPECT_GT(Height(form.CoolBar()), oneRow);
    ExpectLayout(false);
    // And come back onto one row.
    SetWindowPos(form.Handle(), nullptr, 0, 0, 600, 500, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ(SendMessageW(form.CoolBar(), RB_GETROWCOUNT, 0, 0), 1);
    ExpectLayout(false);
}

TEST_F(Layout, ChangeTo144DpiTakesTheSuggestedPlaceAndLaysOutAgain) {
    ui::FrmMain& form = Start();
    RECT before = WindowRect();
    RECT suggested{before.left + 10, before.top + 20,
                   before.left + 10 + (before.right - before.left) * 3 / 2,
                   before.top + 20 + (before.bottom - before.top) * 3 / 2};
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
    Pump();
    RECT after = WindowRect();
    EXPECT_TRUE(EqualRect(&after, &suggested));
    ExpectLayout(false, k144);
    RECT progress = ChildRect(form.ProgressBar());
    EXPECT_EQ(progress.right - progress.left, 235); // 2345 twips
    EXPECT_EQ(progress.bottom - progress.top, 22);  // 220 twips
    // Images of 150 %: toolbar 36 px, list icons 24 and 48 px.
    const std::pair<HIMAGELIST, int> images[] = {
        {reinterpret_cast<HIMAGELIST>(SendMessageW(form.Toolbar(), TB_GETIMAGELIST, 0, 0)), 36},
        {reinterpret_cast<HIMAGELIST>(SendMessageW(form.Toolbar(), TB_GETHOTIMAGELIST, 0, 0)), 36},
        {ListView_GetImageList(form.FileList(), LVSIL_SMALL), 24},
        {ListView_GetImageList(form.FileList(), LVSIL_NORMAL), 48},
    };
    for (const auto& [list, size] : images) {
        int width = 0, height = 0;
        ASSERT_TRUE(ImageList_GetIconSize(list, &width, &height));
        EXPECT_EQ(width, size);
        EXPECT_EQ(height, size);
    }
    // The toolbar's band is tall enough for its buttons.
    RECT toolbar = ChildRect(form.Toolbar());
    RECT button{};
    SendMessageW(form.Toolbar(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
    EXPECT_GE(toolbar.bottom - toolbar.top, button.bottom - button.top);
    EXPECT_GE(button.bottom - button.top, 36);

    // A resize at 144 dpi follows the same margins; and back to 96.
    SetWindowPos(form.Handle(), nullptr, 0, 0, 900, 800, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    ExpectLayout(false, k144);
    RECT back{before.left, before.top, before.right, before.bottom};
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&back));
    Pump();
    ExpectLayout(false, k96);
}

TEST_F(Layout, SavedPlaceOffTheMonitorsIsMovedOnScreenWithItsSize) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    struct Case {
        double left, top; // twips
        bool moves;
    };
    const Case cases[] = {
        {60000, 60000, true},                    // off every monitor
        {(work.right - 60) * 15.0, 1500, true},  // all but 60 px off the right
        {1500, (work.bottom - 40) * 15.0, true}, // hanging off the bottom
        {1500, 1500, false},                     // on screen: stays
    };
    for (const Case& c : cases) {
        settings::PrepareSettings(ui::PrimaryScreenSize());
        settings::WriteSetting(L"Left", settings::NumberText(c.left));
        settings::WriteSetting(L"Top", settings::NumberText(c.top));
        settings::WriteSetting(L"Width", L"9000");
        settings::WriteSetting(L"Height", L"9000");
        form_ = std::make_unique<ui::FrmMain>(ui::FrmMainOptions{{}, false});
        ASSERT_TRUE(form_->Show());
        Pump();
        RECT r = WindowRect();
        EXPECT_EQ(r.right - r.left, 600) << c.left;
        EXPECT_EQ(r.bottom - r.top, 600) << c.left;
        if (c.moves) {
            EXPECT_GE(r.left, work.left) << c.left;
            EXPECT_GE(r.top, work.top) << c.left;
            EXPECT_LE(r.right, work.right) << c.left;
            EXPECT_LE(r.bottom, work.bottom) << c.left;
        } else {
            EXPECT_EQ(r.left, 100);
            EXPECT_EQ(r.top, 100);
        }
        form_.reset();
        Pump();
    }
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
    settings::PrepareSettings(ui::PrimaryScreenSize());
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
