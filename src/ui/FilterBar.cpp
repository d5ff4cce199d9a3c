#include "ui/FilterBar.h"

#include <commctrl.h>

#include <cmath>

#include "archive/Names.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace {

int Pixels(double twips, int dpi) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

constexpr double kBarHeight = 360;  // twips
constexpr double kCloseWidth = 360; // twips
constexpr double kGap = 30;         // twips

} // namespace

void FilterBar::Create(HWND parent, HFONT font, int boxId, int closeId) {
    box_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                           WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(boxId)),
                           GetModuleHandleW(nullptr), nullptr);
    close_ = CreateWindowExW(
        0, WC_BUTTONW, L"\u00D7", WS_CHILD | WS_CLIPSIBLINGS | BS_PUSHBUTTON, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(closeId)), GetModuleHandleW(nullptr), nullptr);
    for (HWND control : {box_, close_}) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    SendMessageW(box_, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(L"Filter"));
}

void FilterBar::Show(bool shown) {
    shown_ = shown;
    ShowWindow(box_, shown ? SW_SHOW : SW_HIDE);
    ShowWindow(close_, shown ? SW_SHOW : SW_HIDE);
}

int FilterBar::Height(int dpi) const {
    return shown_ ? Pixels(kBarHeight, dpi) : 0;
}

void FilterBar::Place(int left, int top, int width, int dpi) {
    if (!shown_) {
        return;
    }
    const int height = Pixels(kBarHeight, dpi);
    const int close = Pixels(kCloseWidth, dpi);
    const int gap = Pixels(kGap, dpi);
    const int boxWidth = width - close - 2 * gap > 0 ? width - close - 2 * gap : 0;
    SetWindowPos(box_, nullptr, left + gap, top + gap, boxWidth, height - 2 * gap,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(close_, nullptr, left + gap + boxWidth + gap, top + gap, close, height - 2 * gap,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

std::wstring FilterBar::Text() const {
    return WindowText(box_);
}

void FilterBar::SetText(const std::wstring& text) {
    SetWindowTextW(box_, text.c_str());
}

void FilterBar::Apply(const std::vector<archive::LGPEntry>& rows) {
    picked_.clear();
    const std::wstring text = Text();
    active_ = !text.empty();
    narrowed_ = active_ || scope_;
    if (!narrowed_) {
        return;
    }
    if (!active_) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (scope_(rows[i])) {
                picked_.push_back(i);
            }
        }
        return;
    }
    // A character outside code page 1252 is in no name: nothing is shown.
    std::string narrow;
    if (!archive::Cp1252FromWide(text, narrow)) {
        return;
    }
    const archive::NamePattern pattern(narrow);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (pattern.Shows(rows[i]) && (!scope_ || scope_(rows[i]))) {
            picked_.push_back(i);
        }
    }
}

std::wstring FilterStatusText(std::size_t shown, std::size_t total) {
    return std::to_wstring(shown) + L" of " + std::to_wstring(total) + L" files shown";
}

} // namespace tesserine::ui
