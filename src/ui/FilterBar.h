// The filter bar above the file list, as a browser's find bar: a box whose text picks the
// rows shown, and a close button. It keeps which rows of the listing are shown; the list
// shows them in the listing's order.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "archive/LGPEntry.h"
#include "archive/NamePattern.h"

namespace tesserine::ui {

class FilterBar {
public:
    // Both controls hidden, as children of `parent`, with the parent's font.
    void Create(HWND parent, HFONT font, int boxId, int closeId);
    HWND Box() const { return box_; }
    HWND CloseButton() const { return close_; }

    bool Shown() const { return shown_; }
    // Shows or hides the controls; the window's layout pass places the list after it.
    void Show(bool shown);
    // The height the bar takes above the list while shown, in pixels.
    int Height(int dpi) const;
    void Place(int left, int top, int width, int dpi);

    std::wstring Text() const;
    void SetText(const std::wstring& text);

    // Rows outside the scope are never shown (the folder tree's choice); an empty scope
    // holds every row. Apply follows.
    using Scope = std::function<bool(const archive::LGPEntry&)>;
    void SetScope(Scope scope) { scope_ = std::move(scope); }

    // Picks the rows of `rows` that the box's text shows within the scope.
    void Apply(const std::vector<archive::LGPEntry>& rows);
    // A text is set.
    bool Active() const { return active_; }
    // A text or a scope is set: the list shows only the rows picked.
    bool Narrowed() const { return narrowed_; }
    // The number of rows the list shows, of `total` listed.
    std::size_t ShownCount(std::size_t total) const { return narrowed_ ? picked_.size() : total; }
    // The listing's row behind a list item.
    std::size_t RowAt(std::size_t item) const { return narrowed_ ? picked_[item] : item; }

private:
    HWND box_ = nullptr;
    HWND close_ = nullptr;
    bool shown_ = false;
    bool active_ = false;
    bool narrowed_ = false;
    Scope scope_;
    std::vector<std::size_t> picked_;
};

// "N of M files shown".
std::wstring FilterStatusText(std::size_t shown, std::size_t total);

} // namespace tesserine::ui
