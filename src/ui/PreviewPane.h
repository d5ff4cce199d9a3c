// The preview pane right of the file list: a child window with a splitter on its left
// edge. The main window places it and keeps its visibility and width for the settings.
// A picture shows at a zoom (fit, 100, 200, 400 %) in a palette of its own choosing; text
// and hex scroll through the whole entry, reading only what they show.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Handles.h"
#include "ui/PreviewContent.h"
#include "ui/PreviewLines.h"

#include "ui/Window.h"

namespace tesserine::ui {

class PreviewPane : public Window {
public:
    static constexpr wchar_t kClassName[] = L"TesserinePreview";
    // The zoom control's entries; 0 fits the picture to the pane, never enlarging it.
    static constexpr int kZooms[] = {0, 100, 200, 400};

    // A hidden pane on `parent`; false when it cannot be created.
    bool CreatePane(HWND parent, UINT id);

    bool Shown() const { return shown_; }
    void SetShown(bool shown);

    // The width asked for, in pixels; 0 until the user or the settings give one, when the
    // pane takes a third of the client area.
    int RequestedWidth() const { return width_; }
    void SetRequestedWidth(int pixels) { width_ = pixels > 0 ? pixels : 0; }
    // The width the pane takes of a client area `clientWidth` wide: the one asked for,
    // kept so that the list and the pane keep a little room each.
    int WidthIn(int clientWidth, int least) const;
    // The splitter moved by `pixels` (left when positive: a wider pane), as the keyboard does.
    void MoveSplitter(int pixels);

    // Called while the splitter moves, with the pane's new width; the owner lays out again.
    void SetResized(std::function<void()> resized) { resized_ = std::move(resized); }

    // The splitter strip on the pane's left edge, in pixels at `dpi`.
    static int SplitterWidth(int dpi) { return MulDiv(5, dpi, 96); }

    // Shows row `row` of `archive` once it is read, off the window's thread, a texture in
    // palette `palette`; a newer call replaces one still being read.
    void ShowEntry(const archive::Path& archive, const archive::LGPEntry& row,
                   std::uint32_t palette = 0);
    // Shows nothing.
    void Clear();
    const PreviewContent& Content() const { return content_; }
    // True when the content shown is that of `row` of `archive`.
    bool Shows(const archive::Path& archive, const archive::LGPEntry& row) const;
    // A row is being read and made, or waits for the selection to settle.
    bool Loading() const { return loading_ || settling_; }

    // The zoom, an index into kZooms; kept from one row to the next.
    int ZoomIndex() const { return zoom_; }
    void SetZoomIndex(int index);
    // The scale the picture is drawn at now.
    double Scale() const;
    // Shows palette `palette` of the texture shown.
    void ChoosePalette(std::uint32_t palette);
    HWND ZoomBox() const { return cmbZoom_; }
    HWND PaletteBox() const { return cmbPalette_; }

    // Text and hex: the lines in view, and the place they start from.
    std::vector<std::wstring> ShownLines() const;
    const EntryLines& Lines() const { return lines_; }
    // The picture's scroll offsets in pixels.
    POINT PictureScroll() const { return scroll_; }
    // The lines the view holds at once.
    int VisibleRows() const;

protected:
    bool OnCommand(WORD id, WORD code, HWND control) override;
    bool OnSize(UINT state, int width, int height) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    struct Request {
        archive::Path archive;
        archive::LGPEntry row;
        std::uint32_t palette = 0;
        unsigned serial = 0;
    };
    static constexpr UINT kStartPending = WM_APP + 1;
    // Rows asked for closer together than kQuick (a key held down) wait until none has come
    // for kSettle: the list keeps moving and only the row it stops at is read.
    static constexpr UINT_PTR kSettleTimer = 21;
    static constexpr DWORD kQuick = 100;
    static constexpr UINT kSettle = 50;

    // PreviewPane.cpp: the splitter, the requests and their content.
    bool OnSplitter(int x) const;
    bool OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void Start(Request request);
    void Adopt(PreviewContent made, const Request& request);
    void ShowNothing();

    // PreviewPaint.cpp: fonts, the header's controls, the scroll bars and the painting.
    void CreateControls();
    void UpdateFonts();
    void Arrange();
    RECT ViewArea() const;
    int LineHeight() const;
    void UpdateScrollBars();
    void Paint();
    void PaintPicture(HDC dc, RECT area);
    void PaintLines(HDC dc, RECT area);

    // PreviewInput.cpp: scrolling, the keys, the wheel and the context menu.
    void OnScroll(int bar, int code);
    void ScrollPicture(int dx, int dy);
    void ScrollLines(std::int64_t lines);
    bool OnKey(WPARAM key);
    void OnWheel(WPARAM wParam);
    void ShowMenu(POINT screen);

    PreviewContent content_;
    std::optional<Request> shownRow_; // whose content_ is
    std::optional<Request> pending_;
    bool loading_ = false;
    unsigned serial_ = 0; // of the latest ShowEntry or Clear
    DWORD lastAsked_ = 0; // the tick of the latest ShowEntry
    bool settling_ = false;
    bool shown_ = false;
    int width_ = 0;
    bool dragging_ = false;
    std::function<void()> resized_;

    mutable EntryLines lines_; // reads on as it is asked for lines
    int zoom_ = 0;
    POINT scroll_{0, 0};
    int wheelRest_ = 0; // wheel turns short of a notch
    HWND cmbZoom_ = nullptr;
    HWND cmbPalette_ = nullptr;
    int fontDpi_ = 0;
    int guiHeight_ = 16;  // of a line in guiFont_
    int lineHeight_ = 16; // of a line in fixedFont_
    UniqueFont guiFont_;
    UniqueFont fixedFont_;
};

} // namespace tesserine::ui
