#include "ui/PreviewPane.h"

#include <windowsx.h>

#include <algorithm>

#include "ui/WindowHelpers.h"

namespace tesserine::ui {

bool PreviewPane::CreatePane(HWND parent, UINT id) {
    if (!RegisterClassOnce(kClassName, nullptr, GetSysColorBrush(COLOR_BTNFACE))) {
        return false;
    }
    return Create(0, kClassName, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))) != nullptr;
}

void PreviewPane::SetShown(bool shown) {
    shown_ = shown;
    if (Handle()) {
        ShowWindow(Handle(), shown ? SW_SHOWNA : SW_HIDE);
    }
}

int PreviewPane::WidthIn(int clientWidth, int least) const {
    const int asked = width_ > 0 ? width_ : clientWidth / 3;
    const int most = clientWidth - least;
    return std::max(0, std::min(std::max(asked, least), most));
}

bool PreviewPane::OnSplitter(int x) const {
    return x >= 0 && x < SplitterWidth(WindowDpi(Handle()));
}

bool PreviewPane::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_SETCURSOR: {
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(Handle(), &at);
        if (LOWORD(lParam) == HTCLIENT && (dragging_ || OnSplitter(at.x))) {
            SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
            result = TRUE;
            return true;
        }
        return false;
    }
    case WM_LBUTTONDOWN:
        if (OnSplitter(GET_X_LPARAM(lParam))) {
            dragging_ = true;
            SetCapture(Handle());
        }
        result = 0;
        return true;
    case WM_MOUSEMOVE:
        if (dragging_) {
            // The pane ends at the parent's right edge: its width is that edge less the
            // cursor's place.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            HWND parent = GetParent(Handle());
            MapWindowPoints(Handle(), parent, &at, 1);
            RECT client{};
            GetClientRect(parent, &client);
            width_ = std::max(1, static_cast<int>(client.right - at.x));
            if (resized_) {
                resized_();
            }
        }
        result = 0;
        return true;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (dragging_) {
            dragging_ = false;
            if (message == WM_LBUTTONUP) {
                ReleaseCapture();
            }
        }
        result = 0;
        return true;
    case kStartPending:
        if (pending_ && !Background().Running()) {
            Request next = std::move(*pending_);
            pending_.reset();
            Start(std::move(next));
        }
        result = 0;
        return true;
    case WM_PAINT:
        Paint();
        result = 0;
        return true;
    default:
        return false;
    }
    (void)wParam;
}

void PreviewPane::ShowEntry(const archive::Path& archive, const archive::LGPEntry& row) {
    Request request{archive, row, ++serial_};
    if (Background().Running()) {
        pending_ = std::move(request);
        Background().Stop();
        return;
    }
    Start(std::move(request));
}

void PreviewPane::Clear() {
    pending_.reset();
    ++serial_;
    content_ = PreviewContent{};
    if (Handle()) {
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

void PreviewPane::Start(Request request) {
    auto made = std::make_shared<PreviewContent>();
    auto asked = std::make_shared<Request>(std::move(request));
    BackgroundTask task;
    task.work = [made, asked](const std::atomic<bool>&) {
        *made = MakePreview(asked->archive, asked->row);
    };
    task.failed = [made] { *made = PreviewContent{}; };
    const unsigned serial = asked->serial;
    task.ended = [this, made, serial] {
        loading_ = false;
        // A newer row asked for meanwhile: this one is not shown.
        // The run counts as going until this returns: the next starts from a message.
        if (pending_) {
            loading_ = true;
            PostMessageW(Handle(), kStartPending, 0, 0);
            return;
        }
        if (serial != serial_) {
            return; // cleared meanwhile
        }
        content_ = std::move(*made);
        InvalidateRect(Handle(), nullptr, TRUE);
    };
    loading_ = Background().Start(Handle(), std::move(task));
}

void PreviewPane::Paint() {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(Handle(), &ps);
    RECT client{};
    GetClientRect(Handle(), &client);
    const int dpi = WindowDpi(Handle());
    RECT strip = client;
    strip.right = strip.left + SplitterWidth(dpi);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));

    RECT area = client;
    area.left = strip.right + MulDiv(4, dpi, 96);
    area.top += MulDiv(4, dpi, 96);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    if (!content_.summary.empty()) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        RECT line = area;
        DrawTextW(dc, content_.summary.c_str(), static_cast<int>(content_.summary.size()), &line,
                  DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_CALCRECT);
        DrawTextW(dc, content_.summary.c_str(), static_cast<int>(content_.summary.size()), &line,
                  DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        area.top = line.bottom + MulDiv(4, dpi, 96);
        SelectObject(dc, old);
    }
    if (content_.kind == PreviewContent::Picture) {
        PaintPicture(dc, area);
    } else {
        PaintLines(dc, area);
    }
    EndPaint(Handle(), &ps);
}

void PreviewPane::PaintPicture(HDC dc, RECT area) {
    const int roomX = std::max(0, static_cast<int>(area.right - area.left));
    const int roomY = std::max(0, static_cast<int>(area.bottom - area.top));
    if (content_.width == 0 || content_.height == 0 || roomX == 0 || roomY == 0) {
        return;
    }
    // Fit: shrunk to the room, never enlarged.
    double scale = std::min(1.0, std::min(static_cast<double>(roomX) / content_.width,
                                          static_cast<double>(roomY) / content_.height));
    const int width = std::max(1, static_cast<int>(content_.width * scale));
    const int height = std::max(1, static_cast<int>(content_.height * scale));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(content_.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(content_.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, area.left, area.top, width, height, 0, 0, static_cast<int>(content_.width),
                  static_cast<int>(content_.height), content_.bgra.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
}

void PreviewPane::PaintLines(HDC dc, RECT area) {
    if (content_.lines.empty()) {
        return;
    }
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int step = std::max(1, static_cast<int>(metrics.tmHeight));
    int y = area.top;
    for (const std::wstring& line : content_.lines) {
        if (y >= area.bottom) {
            break;
        }
        RECT box{area.left, y, area.right, y + step};
        DrawTextW(dc, line.c_str(), static_cast<int>(line.size()), &box,
                  DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        y += step;
    }
    SelectObject(dc, old);
}

} // namespace tesserine::ui
