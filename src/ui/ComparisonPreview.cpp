#include "ui/ComparisonPreview.h"

#include <algorithm>
#include <memory>

#include "archive/Names.h"
#include "ui/PreviewLines.h"
#include "ui/PreviewPane.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace {

// Both entries whole are read for the first difference only up to this size each; beyond
// it the hex views start at the beginning.
constexpr std::int32_t kDifferenceLimit = 32 << 20;

std::wstring SizeLine(const wchar_t* side, const archive::LGPEntry& row) {
    const std::string bytes = row.Size == 0 ? "0" : archive::AddCommas(row.Size);
    return std::wstring(side) + archive::WideFromCp1252(bytes) +
           (row.Size == 1 ? L" byte" : L" bytes");
}

// The lines of each side made up front: the side-by-side view does not scroll.
constexpr std::size_t kShownLines = 200;

// The first lines of a text or hex view, as the pane makes them.
std::vector<std::wstring> FirstLines(const PreviewContent& content, const archive::Path& archive,
                                     const archive::LGPEntry& row) {
    if (content.kind != PreviewContent::Text && content.kind != PreviewContent::Hex) {
        return {};
    }
    EntryLines lines;
    lines.Reset(
        content.kind == PreviewContent::Text ? EntryLines::Text : EntryLines::Hex, content.length,
        content.head,
        [archive, row](std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& bytes) {
            return archive::ReadEntryRange(archive, row, offset, size, bytes) ==
                   archive::Status::Ok;
        });
    return lines.Lines(kShownLines);
}

// The hex lines of both from the line of their first differing byte.
void HexFromDifference(const archive::Path& oldArchive, const archive::LGPEntry& oldRow,
                       const archive::Path& newArchive, const archive::LGPEntry& newRow,
                       ComparedContent& content) {
    if (oldRow.Size > kDifferenceLimit || newRow.Size > kDifferenceLimit) {
        return;
    }
    std::vector<std::uint8_t> a, b;
    if (archive::ReadEntry(oldArchive, oldRow, a) != archive::Status::Ok ||
        archive::ReadEntry(newArchive, newRow, b) != archive::Status::Ok) {
        return;
    }
    const std::size_t common = std::min(a.size(), b.size());
    const std::size_t first = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin()).first -
        a.begin());
    const std::size_t start = first / 16 * 16;
    auto lines = [start](const std::vector<std::uint8_t>& bytes) {
        if (start >= bytes.size()) {
            return std::vector<std::wstring>{};
        }
        return HexLines(bytes.data() + start, std::min(kShownLines * 16, bytes.size() - start),
                        start);
    };
    content.beforeLines = lines(a);
    content.afterLines = lines(b);
}

} // namespace

ComparedContent MakeComparedPreview(const archive::Path& oldArchive,
                                    const archive::LGPEntry& oldRow,
                                    const archive::Path& newArchive,
                                    const archive::LGPEntry& newRow) {
    ComparedContent content;
    content.before = MakePreview(oldArchive, oldRow);
    content.after = MakePreview(newArchive, newRow);
    content.beforeSize = SizeLine(L"Old: ", oldRow);
    content.afterSize = SizeLine(L"New: ", newRow);
    content.beforeLines = FirstLines(content.before, oldArchive, oldRow);
    content.afterLines = FirstLines(content.after, newArchive, newRow);
    if (content.before.kind == PreviewContent::Hex && content.after.kind == PreviewContent::Hex) {
        HexFromDifference(oldArchive, oldRow, newArchive, newRow, content);
    }
    return content;
}

bool ComparisonPreview::CreateIn(HWND pane, UINT id) {
    if (!RegisterClassOnce(kClassName, nullptr, GetSysColorBrush(COLOR_WINDOW))) {
        return false;
    }
    return Create(0, kClassName, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, pane,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))) != nullptr;
}

void ComparisonPreview::Fit() {
    HWND pane = GetParent(Handle());
    RECT client{};
    if (!pane || !GetClientRect(pane, &client)) {
        return;
    }
    const int left = PreviewPane::SplitterWidth(WindowDpi(pane));
    SetWindowPos(Handle(), HWND_TOP, left, 0, std::max(0, static_cast<int>(client.right) - left),
                 client.bottom, SWP_NOACTIVATE);
}

void ComparisonPreview::ShowPair(const archive::Path& oldArchive, const archive::LGPEntry& oldRow,
                                 const archive::Path& newArchive, const archive::LGPEntry& newRow) {
    if (!shown_) {
        shown_ = true;
        content_ = ComparedContent{};
        Fit();
        ShowWindow(Handle(), SW_SHOWNA);
    }
    Request request{oldArchive, oldRow, newArchive, newRow, ++serial_};
    if (Background().Running()) {
        pending_ = std::move(request);
        Background().Stop();
        return;
    }
    Start(std::move(request));
}

void ComparisonPreview::Hide() {
    pending_.reset();
    ++serial_;
    shown_ = false;
    content_ = ComparedContent{};
    ShowWindow(Handle(), SW_HIDE);
}

void ComparisonPreview::Start(Request request) {
    auto made = std::make_shared<ComparedContent>();
    auto asked = std::make_shared<Request>(std::move(request));
    BackgroundTask task;
    task.work = [made, asked](const std::atomic<bool>&) {
        *made =
            MakeComparedPreview(asked->oldArchive, asked->oldRow, asked->newArchive, asked->newRow);
    };
    task.failed = [made] { *made = ComparedContent{}; };
    const unsigned serial = asked->serial;
    task.ended = [this, made, serial] {
        loading_ = false;
        if (pending_) {
            loading_ = true;
            PostMessageW(Handle(), kStartPending, 0, 0);
            return;
        }
        if (serial != serial_) {
            return;
        }
        content_ = std::move(*made);
        InvalidateRect(Handle(), nullptr, TRUE);
    };
    loading_ = Background().Start(Handle(), std::move(task));
}

bool ComparisonPreview::OnMessage(UINT message, WPARAM, LPARAM, LRESULT& result) {
    switch (message) {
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
}

namespace {

int Line(HDC dc, const std::wstring& text, RECT area) {
    RECT box = area;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_CALCRECT);
    box.right = area.right;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    return box.bottom;
}

void PaintPicture(HDC dc, const PreviewContent& content, RECT area) {
    const int roomX = std::max(0, static_cast<int>(area.right - area.left));
    const int roomY = std::max(0, static_cast<int>(area.bottom - area.top));
    if (content.width == 0 || content.height == 0 || roomX == 0 || roomY == 0) {
        return;
    }
    // Shrunk to the room, never enlarged: both halves at one scale would hide a small
    // picture beside a large one.
    const double scale = std::min(1.0, std::min(static_cast<double>(roomX) / content.width,
                                                static_cast<double>(roomY) / content.height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(content.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(content.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, area.left, area.top, std::max(1, static_cast<int>(content.width * scale)),
                  std::max(1, static_cast<int>(content.height * scale)), 0, 0,
                  static_cast<int>(content.width), static_cast<int>(content.height),
                  content.bgra.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// Lines that differ from the other side's line at the same place stand out in red.
void PaintLines(HDC dc, const std::vector<std::wstring>& lines,
                const std::vector<std::wstring>& other, bool compared, RECT area) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int step = std::max(1, static_cast<int>(metrics.tmHeight));
    for (std::size_t i = 0; i < lines.size() && area.top < area.bottom; ++i) {
        RECT box{area.left, area.top, area.right, area.top + step};
        const bool differs = compared && (i >= other.size() || other[i] != lines[i]);
        SetTextColor(dc, differs ? RGB(192, 0, 0) : GetSysColor(COLOR_WINDOWTEXT));
        DrawTextW(dc, lines[i].c_str(), static_cast<int>(lines[i].size()), &box,
                  DT_SINGLELINE | DT_NOPREFIX);
        area.top += step;
    }
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SelectObject(dc, old);
}

struct Half {
    const std::wstring& size;
    const PreviewContent& content;
    const std::vector<std::wstring>& lines;
};

void PaintHalf(HDC dc, const Half& half, const Half& other, RECT area, int gap) {
    const PreviewContent& content = half.content;
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    area.top = Line(dc, half.size, area) + gap;
    if (!content.summary.empty()) {
        area.top = Line(dc, content.summary, area) + gap;
    }
    SelectObject(dc, old);
    if (content.kind == PreviewContent::Picture) {
        PaintPicture(dc, content, area);
    } else {
        PaintLines(dc, half.lines, other.lines, other.content.kind == content.kind, area);
    }
}

} // namespace

void ComparisonPreview::Paint() {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(Handle(), &ps);
    RECT client{};
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    const int gap = MulDiv(4, WindowDpi(Handle()), 96);
    const int middle = (client.left + client.right) / 2;
    RECT divider{middle - 1, client.top, middle + 1, client.bottom};
    FillRect(dc, &divider, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    if (!content_.beforeSize.empty()) {
        HRGN clip = CreateRectRgn(client.left, client.top, middle - 1, client.bottom);
        SelectClipRgn(dc, clip);
        const Half before{content_.beforeSize, content_.before, content_.beforeLines};
        const Half after{content_.afterSize, content_.after, content_.afterLines};
        PaintHalf(dc, before, after,
                  RECT{client.left + gap, client.top + gap, middle - gap, client.bottom}, gap);
        DeleteObject(clip);
        clip = CreateRectRgn(middle + 1, client.top, client.right, client.bottom);
        SelectClipRgn(dc, clip);
        PaintHalf(dc, after, before,
                  RECT{middle + gap, client.top + gap, client.right - gap, client.bottom}, gap);
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
    }
    EndPaint(Handle(), &ps);
}

} // namespace tesserine::ui
