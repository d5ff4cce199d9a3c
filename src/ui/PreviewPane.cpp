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
    case WM_PAINT:
        Paint();
        result = 0;
        return true;
    default:
        return false;
    }
    (void)wParam;
}

void PreviewPane::Paint() {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(Handle(), &ps);
    RECT client{};
    GetClientRect(Handle(), &client);
    RECT strip = client;
    strip.right = strip.left + SplitterWidth(WindowDpi(Handle()));
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
    EndPaint(Handle(), &ps);
}

} // namespace tesserine::ui
