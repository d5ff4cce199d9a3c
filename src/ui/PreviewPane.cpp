#include "ui/PreviewPane.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace {

// WM_DPICHANGED_AFTERPARENT, which older headers lack.
constexpr UINT kDpiChangedAfterParent = 0x02E3;

} // namespace

bool PreviewPane::CreatePane(HWND parent, UINT id) {
    if (!RegisterClassOnce(kClassName, nullptr, GetSysColorBrush(COLOR_BTNFACE))) {
        return false;
    }
    if (!Create(0, kClassName, L"", WS_CHILD | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL, 0, 0, 0,
                0, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)))) {
        return false;
    }
    CreateControls();
    UpdateScrollBars();
    return true;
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

void PreviewPane::MoveSplitter(int pixels) {
    RECT r{};
    GetWindowRect(Handle(), &r);
    const int now = width_ > 0 ? width_ : static_cast<int>(r.right - r.left);
    width_ = std::max(1, now + pixels);
    if (resized_) {
        resized_();
    }
    // What the layout kept of it, so that the next step starts from what shows.
    GetWindowRect(Handle(), &r);
    if (r.right > r.left) {
        width_ = r.right - r.left;
    }
}

bool PreviewPane::OnSplitter(int x) const {
    return x >= 0 && x < SplitterWidth(WindowDpi(Handle()));
}

bool PreviewPane::OnMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    switch (message) {
    case WM_LBUTTONDOWN:
        if (OnSplitter(GET_X_LPARAM(lParam))) {
            dragging_ = true;
            SetCapture(Handle());
        } else {
            // The keyboard comes here to scroll what the pane shows.
            SetFocus(Handle());
        }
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
        return true;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (dragging_) {
            dragging_ = false;
            if (message == WM_LBUTTONUP) {
                ReleaseCapture();
            }
        }
        return true;
    default:
        return false;
    }
}

bool PreviewPane::OnSize(UINT state, int width, int height) {
    (void)state, (void)width, (void)height;
    Arrange();
    UpdateScrollBars();
    InvalidateRect(Handle(), nullptr, TRUE);
    return true;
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
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        result = 0;
        return OnMouse(message, wParam, lParam);
    case WM_VSCROLL:
    case WM_HSCROLL:
        OnScroll(message == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
        result = 0;
        return true;
    case WM_MOUSEWHEEL:
        OnWheel(wParam);
        result = 0;
        return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(Handle(), nullptr, FALSE); // the focus mark
        return false;
    case WM_GETDLGCODE:
        result = DLGC_WANTARROWS;
        return true;
    case WM_KEYDOWN:
        if (OnKey(wParam)) {
            result = 0;
            return true;
        }
        return false;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == Handle()) {
            ShowMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            result = 0;
            return true;
        }
        return false;
    case WM_TIMER:
        if (wParam != kSettleTimer) {
            return false;
        }
        KillTimer(Handle(), kSettleTimer);
        settling_ = false;
        [[fallthrough]];
    case kStartPending:
        // While the selection settles, the timer starts what is pending.
        if (pending_ && !settling_ && !Background().Running()) {
            Request next = std::move(*pending_);
            pending_.reset();
            Start(std::move(next));
        } else if (!pending_ && !Background().Running()) {
            loading_ = false; // cleared since the run asked for this
        }
        result = 0;
        return true;
    case WM_PAINT:
        Paint();
        result = 0;
        return true;
    case kDpiChangedAfterParent:
        Arrange();
        UpdateScrollBars();
        InvalidateRect(Handle(), nullptr, TRUE);
        result = 0;
        return true;
    default:
        return false;
    }
}

bool PreviewPane::Shows(const archive::Path& archive, const archive::LGPEntry& row) const {
    return shownRow_ && shownRow_->archive == archive &&
           shownRow_->row.TableIndex == row.TableIndex &&
           shownRow_->row.StartPosition == row.StartPosition && shownRow_->row.Size == row.Size;
}

void PreviewPane::ShowEntry(const archive::Path& archive, const archive::LGPEntry& row,
                            std::uint32_t palette) {
    Request request{archive, row, palette, ++serial_};
    const DWORD now = GetTickCount();
    const bool quick = lastAsked_ != 0 && now - lastAsked_ < kQuick;
    lastAsked_ = now;
    if (quick || settling_) {
        // While the key is held nothing shows: not the picture of a row left behind.
        if (!Shows(archive, row)) {
            ShowNothing();
        }
        pending_ = std::move(request);
        settling_ = true;
        SetTimer(Handle(), kSettleTimer, kSettle, nullptr); // again from now
        if (Background().Running()) {
            Background().Stop();
        }
        return;
    }
    if (Background().Running()) {
        pending_ = std::move(request);
        Background().Stop();
        return;
    }
    Start(std::move(request));
}

void PreviewPane::Clear() {
    pending_.reset();
    loading_ = Background().Running();
    if (settling_) {
        KillTimer(Handle(), kSettleTimer);
        settling_ = false;
    }
    ++serial_;
    ShowNothing();
}

void PreviewPane::ShowNothing() {
    // Each step of a key held down asks for it: once is enough to lay out and repaint.
    if (shownRow_ || content_.kind != PreviewContent::Nothing || !content_.summary.empty()) {
        Adopt(PreviewContent{}, Request{});
    }
    shownRow_.reset();
}

void PreviewPane::ChoosePalette(std::uint32_t palette) {
    if (!shownRow_ || content_.kind != PreviewContent::Picture || palette >= content_.palettes ||
        palette == content_.palette) {
        return;
    }
    const Request shown = *shownRow_;
    ShowEntry(shown.archive, shown.row, palette);
}

void PreviewPane::Start(Request request) {
    auto made = std::make_shared<PreviewContent>();
    auto asked = std::make_shared<Request>(std::move(request));
    BackgroundTask task;
    task.work = [made, asked](const std::atomic<bool>&) {
        *made = MakePreview(asked->archive, asked->row, asked->palette);
    };
    task.failed = [made] { *made = PreviewContent{}; };
    task.ended = [this, made, asked] {
        loading_ = false;
        // A newer row asked for meanwhile: this one is not shown.
        // The run counts as going until this returns: the next starts from a message.
        if (pending_) {
            loading_ = true;
            PostMessageW(Handle(), kStartPending, 0, 0);
            return;
        }
        if (asked->serial != serial_) {
            return; // cleared meanwhile
        }
        Adopt(std::move(*made), *asked);
    };
    loading_ = Background().Start(Handle(), std::move(task));
}

void PreviewPane::Adopt(PreviewContent made, const Request& request) {
    // Another palette of the same picture keeps its place; anything else starts at the top.
    const bool samePicture = made.kind == PreviewContent::Picture &&
                             content_.kind == PreviewContent::Picture &&
                             Shows(request.archive, request.row);
    content_ = std::move(made);
    shownRow_ = request;
    if (!samePicture) {
        scroll_ = POINT{0, 0};
    }
    if (content_.kind == PreviewContent::Text || content_.kind == PreviewContent::Hex) {
        const archive::Path archive = request.archive;
        const archive::LGPEntry row = request.row;
        lines_.Reset(content_.kind == PreviewContent::Text ? EntryLines::Text : EntryLines::Hex,
                     content_.length, std::move(content_.head),
                     [archive, row](std::uint64_t offset, std::size_t size,
                                    std::vector<std::uint8_t>& bytes) {
                         return archive::ReadEntryRange(archive, row, offset, size, bytes) ==
                                archive::Status::Ok;
                     });
        content_.head.clear();
    } else {
        lines_.Reset(EntryLines::Hex, 0, {}, {});
    }
    if (content_.kind == PreviewContent::Picture) {
        const auto count = static_cast<std::uint32_t>(SendMessageW(cmbPalette_, CB_GETCOUNT, 0, 0));
        if (count != content_.palettes) {
            SendMessageW(cmbPalette_, CB_RESETCONTENT, 0, 0);
            for (std::uint32_t i = 0; i < content_.palettes; ++i) {
                const std::wstring text = L"Palette " + std::to_wstring(i + 1);
                SendMessageW(cmbPalette_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            }
        }
        SendMessageW(cmbPalette_, CB_SETCURSEL, content_.palette, 0);
    }
    Arrange();
    UpdateScrollBars();
    InvalidateRect(Handle(), nullptr, TRUE);
}

std::vector<std::wstring> PreviewPane::ShownLines() const {
    return lines_.Lines(static_cast<std::size_t>(VisibleRows()));
}

} // namespace tesserine::ui
