// The preview pane right of the file list: a child window with a splitter on its left
// edge. The main window places it and keeps its visibility and width for the settings.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "ui/PreviewContent.h"

#include "ui/Window.h"

namespace tesserine::ui {

class PreviewPane : public Window {
public:
    static constexpr wchar_t kClassName[] = L"TesserinePreview";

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

    // Called while the splitter moves, with the pane's new width; the owner lays out again.
    void SetResized(std::function<void()> resized) { resized_ = std::move(resized); }

    // The splitter strip on the pane's left edge, in pixels at `dpi`.
    static int SplitterWidth(int dpi) { return MulDiv(5, dpi, 96); }

    // Shows row `row` of `archive` once it is read, off the window's thread; a newer call
    // replaces one still being read.
    void ShowEntry(const archive::Path& archive, const archive::LGPEntry& row);
    // Shows nothing.
    void Clear();
    const PreviewContent& Content() const { return content_; }
    // A row is being read and made.
    bool Loading() const { return loading_; }

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    bool OnSplitter(int x) const;
    void Paint();

    static constexpr UINT kStartPending = WM_APP + 1;
    struct Request {
        archive::Path archive;
        archive::LGPEntry row;
        unsigned serial = 0;
    };
    void Start(Request request);
    void PaintPicture(HDC dc, RECT area);
    void PaintLines(HDC dc, RECT area);

    PreviewContent content_;
    std::optional<Request> pending_;
    bool loading_ = false;
    unsigned serial_ = 0; // of the latest ShowEntry or Clear
    bool shown_ = false;
    int width_ = 0;
    bool dragging_ = false;
    std::function<void()> resized_;
};

} // namespace tesserine::ui
