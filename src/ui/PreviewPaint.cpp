// The preview pane's face: its fonts at the window's dots per inch, the zoom and palette
// controls above a picture, the scroll bars, and the painting of a picture or of lines.
#include "ui/PreviewPane.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "ui/CommandIds.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace {

int Margin(int dpi) {
    return MulDiv(4, dpi, 96);
}

int Clamp(std::uint64_t n) {
    return static_cast<int>(std::min<std::uint64_t>(n, INT_MAX));
}

HWND MakeBox(HWND parent, int id) {
    return CreateWindowExW(0, WC_COMBOBOXW, L"",
                           WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

int TextHeight(HWND window, HFONT font) {
    ScopedGetDC dc(window);
    if (!dc) {
        return 16;
    }
    HGDIOBJ old = SelectObject(dc.get(), font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    SelectObject(dc.get(), old);
    return std::max(1, static_cast<int>(metrics.tmHeight));
}

} // namespace

void PreviewPane::CreateControls() {
    cmbZoom_ = MakeBox(Handle(), IDC_PREVIEW_ZOOM);
    cmbPalette_ = MakeBox(Handle(), IDC_PREVIEW_PALETTE);
    for (int zoom : kZooms) {
        const std::wstring text = zoom == 0 ? L"Fit" : std::to_wstring(zoom) + L" %";
        SendMessageW(cmbZoom_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(cmbZoom_, CB_SETCURSEL, static_cast<WPARAM>(zoom_), 0);
    // The fonts may be made already, by a layout pass while the pane was being created.
    UpdateFonts();
    for (HWND box : {cmbZoom_, cmbPalette_}) {
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(guiFont_.get()), TRUE);
    }
}

void PreviewPane::UpdateFonts() {
    const int dpi = WindowDpi(Handle());
    if (dpi == fontDpi_ && guiFont_) {
        return;
    }
    fontDpi_ = dpi;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    LOGFONTW gui{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        gui = metrics.lfMessageFont;
        // The system gives it at the screen's dots per inch; the pane may stand at others.
        gui.lfHeight = MulDiv(gui.lfHeight, dpi, std::max(1, WindowDpi(nullptr)));
    } else {
        gui.lfHeight = -MulDiv(9, dpi, 72);
        wcscpy_s(gui.lfFaceName, L"Tahoma");
    }
    guiFont_.reset(CreateFontIndirectW(&gui));
    LOGFONTW fixed{};
    fixed.lfHeight = -MulDiv(9, dpi, 72);
    fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    fixed.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(fixed.lfFaceName, L"Courier New");
    fixedFont_.reset(CreateFontIndirectW(&fixed));
    for (HWND box : {cmbZoom_, cmbPalette_}) {
        SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(guiFont_.get()), TRUE);
    }
    guiHeight_ = TextHeight(Handle(), guiFont_.get());
    lineHeight_ = TextHeight(Handle(), fixedFont_.get());
}

void PreviewPane::Arrange() {
    UpdateFonts();
    const int dpi = WindowDpi(Handle());
    const int m = Margin(dpi);
    const bool picture = content_.kind == PreviewContent::Picture;
    const bool palettes = picture && content_.palettes > 1;
    int top = m;
    if (!content_.summary.empty()) {
        top += guiHeight_ + m;
    }
    const int left = SplitterWidth(dpi) + m;
    const int drop = MulDiv(200, dpi, 96); // the height of the open list
    // Moved and shown only when that changes: the next row most often keeps them.
    auto place = [&](HWND box, int x, int width, bool shown) {
        RECT now{};
        GetWindowRect(box, &now);
        MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&now), 2);
        if (now.left != x || now.top != top || now.right - now.left != width) {
            SetWindowPos(box, nullptr, x, top, width, drop, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if ((IsWindowVisible(box) != FALSE) != shown) {
            ShowWindow(box, shown ? SW_SHOWNA : SW_HIDE);
        }
    };
    place(cmbZoom_, left, MulDiv(72, dpi, 96), picture);
    // The palette box gives up width to a narrow pane rather than run past its edge.
    RECT client{};
    GetClientRect(Handle(), &client);
    const int paletteLeft = left + MulDiv(72 + 6, dpi, 96);
    const int room = static_cast<int>(client.right) - m - paletteLeft;
    place(cmbPalette_, paletteLeft, std::clamp(room, MulDiv(48, dpi, 96), MulDiv(96, dpi, 96)),
          palettes);
}

void PreviewPane::SetZoomIndex(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kZooms))) {
        return;
    }
    // The place at the view's centre stays there.
    const RECT area = ViewArea();
    const double before = Scale();
    zoom_ = index;
    SendMessageW(cmbZoom_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    const double after = Scale();
    if (before > 0 && after > 0) {
        const double cx = (scroll_.x + (area.right - area.left) / 2.0) / before;
        const double cy = (scroll_.y + (area.bottom - area.top) / 2.0) / before;
        scroll_.x = static_cast<LONG>(std::lround(cx * after - (area.right - area.left) / 2.0));
        scroll_.y = static_cast<LONG>(std::lround(cy * after - (area.bottom - area.top) / 2.0));
    }
    UpdateScrollBars();
    InvalidateRect(Handle(), nullptr, FALSE);
}

RECT PreviewPane::ViewArea() const {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int dpi = WindowDpi(Handle());
    const int m = Margin(dpi);
    RECT area = client;
    area.left = SplitterWidth(dpi) + m;
    area.top = m;
    if (!content_.summary.empty()) {
        area.top += guiHeight_ + m;
    }
    if (content_.kind == PreviewContent::Picture) {
        RECT box{};
        GetWindowRect(cmbZoom_, &box);
        area.top += (box.bottom - box.top) + m;
    }
    area.right = std::max(area.left, area.right);
    area.bottom = std::max(area.top, area.bottom);
    return area;
}

int PreviewPane::LineHeight() const {
    return lineHeight_;
}

int PreviewPane::VisibleRows() const {
    const RECT area = ViewArea();
    return std::max(1, static_cast<int>(area.bottom - area.top) / LineHeight());
}

double PreviewPane::Scale() const {
    if (content_.kind != PreviewContent::Picture || content_.width == 0 || content_.height == 0) {
        return 0;
    }
    if (kZooms[zoom_] != 0) {
        return kZooms[zoom_] / 100.0;
    }
    const RECT area = ViewArea();
    const double x = static_cast<double>(area.right - area.left) / content_.width;
    const double y = static_cast<double>(area.bottom - area.top) / content_.height;
    return std::max(0.0, std::min(1.0, std::min(x, y)));
}

void PreviewPane::UpdateScrollBars() {
    // Showing or hiding a bar changes the room: a second pass settles on it.
    static thread_local bool updating = false;
    if (updating) {
        return;
    }
    updating = true;
    for (int pass = 0; pass < 2; ++pass) {
        const RECT area = ViewArea();
        const int roomX = area.right - area.left;
        const int roomY = area.bottom - area.top;
        SCROLLINFO h{sizeof(h), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 1, 0, 0};
        SCROLLINFO v = h;
        if (const double scale = Scale(); scale > 0) {
            const int width = Clamp(static_cast<std::uint64_t>(std::ceil(content_.width * scale)));
            const int height =
                Clamp(static_cast<std::uint64_t>(std::ceil(content_.height * scale)));
            scroll_.x = std::clamp<LONG>(scroll_.x, 0, std::max(0, width - roomX));
            scroll_.y = std::clamp<LONG>(scroll_.y, 0, std::max(0, height - roomY));
            h.nMax = width - 1;
            h.nPage = static_cast<UINT>(std::max(1, roomX));
            h.nPos = scroll_.x;
            v.nMax = height - 1;
            v.nPage = static_cast<UINT>(std::max(1, roomY));
            v.nPos = scroll_.y;
        } else if (content_.kind == PreviewContent::Text || content_.kind == PreviewContent::Hex) {
            const auto rows = static_cast<std::size_t>(VisibleRows());
            lines_.Scroll(0, rows); // kept within the entry for the room there is now
            v.nMax = Clamp(lines_.Units()) - 1;
            v.nPage = static_cast<UINT>(std::max(1, Clamp(lines_.PageUnits(rows))));
            v.nPos = Clamp(lines_.Position());
        }
        // Set only when changed: each setting redraws the bar.
        for (auto [bar, info] : {std::pair{SB_HORZ, &h}, std::pair{SB_VERT, &v}}) {
            SCROLLINFO now{sizeof(now), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
            if (!GetScrollInfo(Handle(), bar, &now) || now.nMax != info->nMax ||
                now.nPage != info->nPage || now.nPos != info->nPos || now.nMin != info->nMin) {
                SetScrollInfo(Handle(), bar, info, TRUE);
            }
        }
    }
    updating = false;
}

void PreviewPane::Paint() {
    PAINTSTRUCT ps{};
    HDC target = BeginPaint(Handle(), &ps);
    RECT client{};
    GetClientRect(Handle(), &client);
    // Drawn off screen first, so that scrolling and zooming do not flicker.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bitmap =
        CreateCompatibleBitmap(target, std::max(1L, client.right), std::max(1L, client.bottom));
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

    const int dpi = WindowDpi(Handle());
    RECT strip = client;
    strip.right = strip.left + SplitterWidth(dpi);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    if (!content_.summary.empty()) {
        HGDIOBJ old = SelectObject(dc, guiFont_.get());
        const int m = Margin(dpi);
        RECT line{strip.right + m, m, client.right - m, client.bottom};
        DrawTextW(dc, content_.summary.c_str(), static_cast<int>(content_.summary.size()), &line,
                  DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, old);
    }
    const RECT area = ViewArea();
    if (content_.kind == PreviewContent::Picture) {
        PaintPicture(dc, area);
    } else {
        PaintLines(dc, area);
    }
    if (GetFocus() == Handle()) {
        RECT mark = client;
        mark.left = strip.right;
        DrawFocusRect(dc, &mark);
    }
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EndPaint(Handle(), &ps);
}

void PreviewPane::PaintPicture(HDC dc, RECT area) {
    const double scale = Scale();
    if (scale <= 0 || area.right <= area.left || area.bottom <= area.top) {
        return;
    }
    const int width = std::max(1, static_cast<int>(std::lround(content_.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(content_.height * scale)));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(content_.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(content_.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    // Shrunk smoothly; enlarged with sharp pixels, as an editor shows them.
    SetStretchBltMode(dc, scale < 1 ? HALFTONE : COLORONCOLOR);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, area.left - scroll_.x, area.top - scroll_.y, width, height, 0, 0,
                  static_cast<int>(content_.width), static_cast<int>(content_.height),
                  content_.bgra.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(dc, saved);
}

void PreviewPane::PaintLines(HDC dc, RECT area) {
    const auto rows = static_cast<std::size_t>(VisibleRows());
    const std::vector<std::wstring> lines = lines_.Lines(rows);
    if (lines.empty()) {
        return;
    }
    HGDIOBJ old = SelectObject(dc, fixedFont_.get());
    const int step = LineHeight();
    int y = area.top;
    for (const std::wstring& line : lines) {
        RECT box{area.left, y, area.right, y + step};
        DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &box,
                  DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS);
        y += step;
    }
    SelectObject(dc, old);
}

} // namespace tesserine::ui
