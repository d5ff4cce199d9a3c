// The preview of a changed entry in a comparison: the old archive's entry on the left and
// the new one's on the right, each under its size line. It lies inside the preview pane,
// right of the pane's splitter, and covers the pane's own content while it shows.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "ui/PreviewContent.h"
#include "ui/Window.h"

namespace tesserine::ui {

// Old and new of one changed entry. Hex views of both start at the line of the first byte
// that differs, so that the change is in sight.
struct ComparedContent {
    PreviewContent before;
    PreviewContent after;
    std::wstring beforeSize; // "Old: 1,234 bytes"
    std::wstring afterSize;  // "New: 1,240 bytes"
    // The text or hex lines each side shows, from its top.
    std::vector<std::wstring> beforeLines;
    std::vector<std::wstring> afterLines;
};

ComparedContent MakeComparedPreview(const archive::Path& oldArchive,
                                    const archive::LGPEntry& oldRow,
                                    const archive::Path& newArchive,
                                    const archive::LGPEntry& newRow);

class ComparisonPreview : public Window {
public:
    static constexpr wchar_t kClassName[] = L"TesserineComparePreview";

    // A hidden child of `pane`; false when it cannot be created.
    bool CreateIn(HWND pane, UINT id);

    // Shows both entries once read off the window's thread; a newer call replaces one
    // still being read.
    void ShowPair(const archive::Path& oldArchive, const archive::LGPEntry& oldRow,
                  const archive::Path& newArchive, const archive::LGPEntry& newRow);
    // Hidden, showing nothing.
    void Hide();
    bool Shown() const { return shown_; }
    bool Loading() const { return loading_; }
    const ComparedContent& Content() const { return content_; }
    // Fills the pane right of its splitter.
    void Fit();

protected:
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    struct Request {
        archive::Path oldArchive;
        archive::LGPEntry oldRow;
        archive::Path newArchive;
        archive::LGPEntry newRow;
        unsigned serial = 0;
    };
    static constexpr UINT kStartPending = WM_APP + 1;
    void Start(Request request);
    void Paint();

    ComparedContent content_;
    std::optional<Request> pending_;
    unsigned serial_ = 0;
    bool loading_ = false;
    bool shown_ = false;
};

} // namespace tesserine::ui
