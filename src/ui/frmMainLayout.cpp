// Layout of the main window: the design margins, captured once, and the layout pass.
#include "ui/frmMain.h"

#include <algorithm>

#include <commctrl.h>

#include <cmath>
#include <cwchar>
#include <optional>

#include "ui/PreviewPane.h"
#include "ui/WindowHelpers.h"
#include "ui/frmMainTables.h"

namespace tesserine::ui {

namespace {
// The least the list and the preview pane keep each while the pane is shown, in twips.
constexpr double kLeastPreviewSide = 1200;
} // namespace

void FrmMain::UpdateDpi() {
    dpiX_ = dpiY_ = WindowDpi(Handle());
}

void FrmMain::ApplyDpi(int dpi) {
    if (dpi <= 0 || !lstFiles_) {
        return;
    }
    dpiX_ = dpiY_ = dpi;
    CreateImageLists();
    AttachImageLists();
    SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
    for (UINT band = 0; band < std::size(kBands); ++band) {
        REBARBANDINFOW rb{};
        rb.cbSize = sizeof(rb);
        rb.fMask = RBBIM_CHILDSIZE | RBBIM_SIZE;
        rb.cyMinChild = TwipsToPixelsY(kBands[band].minHeight);
        rb.cxMinChild = TwipsToPixelsX(kBands[band].minWidth);
        rb.cx = TwipsToPixelsX(kBands[band].width);
        SendMessageW(coolBar_, RB_SETBANDINFOW, band, reinterpret_cast<LPARAM>(&rb));
    }
    // Column 1 and panel 1 follow the window in the layout pass; the others are fixed.
    for (int column = 1; column < static_cast<int>(std::size(kColumns)); ++column) {
        ListView_SetColumnWidth(lstFiles_, column, TwipsToPixelsX(kColumns[column].width));
    }
    int first = TwipsToPixelsX(kPanelWidths[0]);
    int parts[2] = {first, first + TwipsToPixelsX(kPanelWidths[1])};
    SendMessageW(statusBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    const RECT progress = DesignPlace(L"prgExtract");
    SetWindowPos(prgExtract_, nullptr, 0, 0, progress.right - progress.left,
                 progress.bottom - progress.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(coolBar_, WM_SIZE, 0, 0);
    SendMessageW(statusBar_, WM_SIZE, 0, 0);
}

RECT FrmMain::DesignPlace(const wchar_t* name) const {
    const DesignControl& design = DesignOf(name);
    const int left = TwipsToPixelsX(design.left);
    const int top = TwipsToPixelsY(design.top);
    return RECT{left, top, left + TwipsToPixelsX(design.width),
                top + TwipsToPixelsY(design.height)};
}

int FrmMain::TwipsToPixelsX(double twips) const {
    return static_cast<int>(std::lround(twips * dpiX_ / 1440.0));
}
int FrmMain::TwipsToPixelsY(double twips) const {
    return static_cast<int>(std::lround(twips * dpiY_ / 1440.0));
}
double FrmMain::PixelsToTwipsX(int pixels) const {
    return pixels * 1440.0 / dpiX_;
}
double FrmMain::PixelsToTwipsY(int pixels) const {
    return pixels * 1440.0 / dpiY_;
}

void FrmMain::CaptureLayout() {
    margins_.clear();
    auto add = [this](const std::wstring& key, const wchar_t* entry, double value) {
        if (!std::isnan(value)) {
            margins_[key][entry] = value;
        }
    };
    for (const DesignControl& control : kDesign) {
        margins_[control.name];
        add(control.name, L"Left", kDesignClientWidth - control.left);
        add(control.name, L"Top", kDesignClientHeight - control.top);
        add(control.name, L"Width", kDesignClientWidth - control.width);
        add(control.name, L"Height", kDesignClientHeight - control.height);
    }
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        add(L"lstFiles.ColumnHeaders(" + std::to_wstring(i + 1) + L")", L"Width",
            kDesignClientWidth - kColumns[i].width);
    }
    for (std::size_t i = 0; i < std::size(kPanelWidths); ++i) {
        add(L"StatusBar.Panels(" + std::to_wstring(i + 1) + L")", L"Width",
            kDesignClientWidth - kPanelWidths[i]);
    }
    // Menu entries have no place and no size: empty records.
    for (const MenuEntry& entry : kMenuBar) {
        margins_[entry.name];
    }
}

void FrmMain::ArrangeControls() {
    HWND window = Handle();
    if (!window || !lstFiles_ || IsIconic(window)) {
        return;
    }
    auto margin = [this](const wchar_t* key, const wchar_t* entry) -> std::optional<double> {
        auto record = margins_.find(key);
        if (record == margins_.end()) {
            return std::nullopt;
        }
        auto value = record->second.find(entry);
        if (value == record->second.end()) {
            return std::nullopt;
        }
        return value->second;
    };
    RECT client{};
    RECT frame{};
    GetClientRect(window, &client);
    GetWindowRect(window, &frame);
    const int clientWidth = client.right - client.left;
    const int clientHeight = client.bottom - client.top;
    const int windowWidth = frame.right - frame.left;
    const bool maximized = IsZoomed(window) != FALSE;

    auto heightOf = [](HWND control) {
        RECT r{};
        if (!control || !IsWindowVisible(control) || !GetWindowRect(control, &r)) {
            return 0;
        }
        return static_cast<int>(r.bottom - r.top);
    };
    const int cb = heightOf(coolBar_);
    const int sb = heightOf(statusBar_);

    // The preview pane takes its width off the list's right edge; hidden, it takes none.
    const int pane =
        PreviewShown() ? preview_->WidthIn(clientWidth, TwipsToPixelsX(kLeastPreviewSide)) : 0;
    // The folder tree takes its width off the list's left edge in the same way.
    const int tree = FolderTreeWidth(clientWidth);

    // Column 1 takes every change of the width; the others keep theirs.
    if (auto m = margin(L"lstFiles.ColumnHeaders(1)", L"Width")) {
        int width = clientWidth - pane - tree - TwipsToPixelsX(*m);
        if (width >= 0) {
            LVCOLUMNW column{};
            column.mask = LVCF_WIDTH;
            column.cx = width;
            ListView_SetColumn(lstFiles_, 0, &column);
        }
    }

    RECT list{};
    GetWindowRect(lstFiles_, &list);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list), 2);
    int listLeft = TwipsToPixelsX(DesignOf(L"lstFiles").left);
    // The filter bar, while shown, takes the list's top.
    const int fb = filter_.Height(dpiY_);
    int listTop = cb + fb;
    int listWidth = list.right - list.left;
    int listHeight = list.bottom - list.top;
    if (int height = clientHeight - cb - fb - sb + TwipsToPixelsY(kListUnderStatusBar);
        height >= 0) {
        listHeight = height;
    }
    if (auto m = margin(L"lstFiles", L"Width")) {
        if (int width = clientWidth - TwipsToPixelsX(*m); width >= 0) {
            listWidth = width;
        }
    }
    if (tree > 0) {
        PlaceFolderTree(listLeft, cb, tree, fb + listHeight);
        listLeft += tree;
        listWidth = std::max(0, listWidth - tree);
    }
    if (pane > 0) {
        listWidth = std::max(0, listWidth - pane);
        SetWindowPos(preview_->Handle(), nullptr, listLeft + listWidth, listTop, pane, listHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(lstFiles_, nullptr, listLeft, listTop, listWidth, listHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    filter_.Place(listLeft, cb, listWidth, dpiY_);

    RECT progress{};
    GetWindowRect(prgExtract_, &progress);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&progress), 2);
    int progressLeft = windowWidth - TwipsToPixelsX(maximized ? kProgressFromRight.maximized
                                                              : kProgressFromRight.normal);
    int progressTop = progress.top;
    if (auto m = margin(L"prgExtract", L"Top")) {
        progressTop = clientHeight - TwipsToPixelsY(*m);
    }
    // During a run the Cancel button takes the right end of the progress bar's place,
    // where it covers no status text; the bar is as long as designed otherwise.
    const RECT design = DesignPlace(L"prgExtract");
    int progressWidth = design.right - design.left;
    const bool running = cmdCancel_ && (GetWindowLongPtrW(cmdCancel_, GWL_STYLE) & WS_VISIBLE) != 0;
    if (cmdCancel_) {
        const int width = TwipsToPixelsX(kCancelWidth);
        const int gap = TwipsToPixelsX(60);
        const int height = sb > 0 ? sb - 2 : TwipsToPixelsY(300);
        if (running) {
            progressWidth = std::max(0, progressWidth - width - gap);
        }
        SetWindowPos(cmdCancel_, HWND_TOP, progressLeft + progressWidth + gap,
                     clientHeight - height - 1, width, height, SWP_NOACTIVATE);
    }
    SetWindowPos(prgExtract_, HWND_TOP, progressLeft, progressTop, progressWidth,
                 progress.bottom - progress.top, SWP_NOACTIVATE);

    // Panel 1 ends where the progress bar begins; panel 2 keeps its width.
    int parts[2] = {};
    if (SendMessageW(statusBar_, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(parts)) == 2) {
        int first = windowWidth - TwipsToPixelsX(maximized ? kFirstPanelFromRight.maximized
                                                           : kFirstPanelFromRight.normal);
        if (first >= 0) {
            int second = parts[1] - parts[0];
            int updated[2] = {first, first + second};
            SendMessageW(statusBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(updated));
        }
    }
}

} // namespace tesserine::ui
