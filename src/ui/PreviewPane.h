// The preview pane right of the file list: a child window with a splitter on its left
// edge. The main window places it and keeps its visibility and width for the settings.
#pragma once

#include <windows.h>

#include <functional>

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

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    bool OnSplitter(int x) const;
    void Paint();

    bool shown_ = false;
    int width_ = 0;
    bool dragging_ = false;
    std::function<void()> resized_;
};

} // namespace tesserine::ui
