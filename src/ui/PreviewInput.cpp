// What the preview pane does with the user's input: the scroll bars, the keys (scrolling,
// the zoom, the splitter), the wheel (Ctrl+wheel zooms), its controls and its context menu.
#include "ui/PreviewPane.h"

#include <windowsx.h>

#include <algorithm>
#include <iterator>

#include "ui/CommandIds.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {

namespace {

bool Down(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

} // namespace

void PreviewPane::ScrollPicture(int dx, int dy) {
    scroll_.x += dx;
    scroll_.y += dy;
    UpdateScrollBars(); // keeps them within the picture
    InvalidateRect(Handle(), nullptr, FALSE);
}

void PreviewPane::ScrollLines(std::int64_t lines) {
    lines_.Scroll(lines, static_cast<std::size_t>(VisibleRows()));
    UpdateScrollBars();
    InvalidateRect(Handle(), nullptr, FALSE);
}

void PreviewPane::OnScroll(int bar, int code) {
    SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(Handle(), bar, &info);
    const bool picture = content_.kind == PreviewContent::Picture;
    const int page = std::max(1, static_cast<int>(info.nPage));
    const int rows = VisibleRows();
    const int line = picture ? MulDiv(16, WindowDpi(Handle()), 96) : 1;
    std::int64_t step = 0;
    switch (code) {
    case SB_LINEUP:
        step = -line;
        break;
    case SB_LINEDOWN:
        step = line;
        break;
    case SB_PAGEUP:
        step = picture ? -page : -std::max(1, rows - 1);
        break;
    case SB_PAGEDOWN:
        step = picture ? page : std::max(1, rows - 1);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
    case SB_TOP:
    case SB_BOTTOM: {
        // The track position holds all 32 bits, unlike the message's.
        const int to = code == SB_TOP ? info.nMin : code == SB_BOTTOM ? info.nMax : info.nTrackPos;
        if (picture) {
            (bar == SB_HORZ ? scroll_.x : scroll_.y) = to;
            ScrollPicture(0, 0);
        } else if (bar == SB_VERT) {
            if (code == SB_BOTTOM) {
                lines_.End(static_cast<std::size_t>(rows));
            } else {
                lines_.ScrollTo(static_cast<std::uint64_t>(std::max(0, to)),
                                static_cast<std::size_t>(rows));
            }
            ScrollLines(0);
        }
        return;
    }
    default:
        return;
    }
    if (picture) {
        ScrollPicture(bar == SB_HORZ ? static_cast<int>(step) : 0,
                      bar == SB_VERT ? static_cast<int>(step) : 0);
    } else if (bar == SB_VERT) {
        ScrollLines(step);
    }
}

bool PreviewPane::OnKey(WPARAM key) {
    const bool control = Down(VK_CONTROL);
    // Back to the list, where the window's keys work.
    if (key == VK_TAB || key == VK_ESCAPE) {
        SetFocus(GetParent(Handle()));
        return true;
    }
    // Ctrl+Left and Ctrl+Right move the splitter; Ctrl+0 fits, Ctrl+plus and minus zoom.
    if (control && (key == VK_LEFT || key == VK_RIGHT)) {
        const int step = MulDiv(16, WindowDpi(Handle()), 96);
        MoveSplitter(key == VK_LEFT ? step : -step);
        return true;
    }
    if (control && content_.kind == PreviewContent::Picture) {
        if (key == '0' || key == VK_NUMPAD0) {
            SetZoomIndex(0);
            return true;
        }
        if (key == VK_OEM_PLUS || key == VK_ADD || key == VK_OEM_MINUS || key == VK_SUBTRACT) {
            const bool in = key == VK_OEM_PLUS || key == VK_ADD;
            SetZoomIndex(
                std::clamp(zoom_ + (in ? 1 : -1), 0, static_cast<int>(std::size(kZooms)) - 1));
            return true;
        }
    }
    const struct {
        WPARAM key;
        int bar;
        int code;
    } kScrollKeys[] = {
        {VK_UP, SB_VERT, SB_LINEUP},    {VK_DOWN, SB_VERT, SB_LINEDOWN},
        {VK_PRIOR, SB_VERT, SB_PAGEUP}, {VK_NEXT, SB_VERT, SB_PAGEDOWN},
        {VK_HOME, SB_VERT, SB_TOP},     {VK_END, SB_VERT, SB_BOTTOM},
        {VK_LEFT, SB_HORZ, SB_LINEUP},  {VK_RIGHT, SB_HORZ, SB_LINEDOWN},
    };
    for (const auto& entry : kScrollKeys) {
        if (entry.key == key) {
            if (entry.code == SB_TOP && content_.kind != PreviewContent::Picture) {
                lines_.Home();
                ScrollLines(0);
            } else {
                OnScroll(entry.bar, entry.code);
            }
            return true;
        }
    }
    return false;
}

void PreviewPane::OnWheel(WPARAM wParam) {
    wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
    const int notches = wheelRest_ / WHEEL_DELTA;
    wheelRest_ -= notches * WHEEL_DELTA;
    if (notches == 0) {
        return;
    }
    if (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) {
        if (content_.kind == PreviewContent::Picture) {
            SetZoomIndex(std::clamp(zoom_ + notches, 0, static_cast<int>(std::size(kZooms)) - 1));
        }
        return;
    }
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    if (content_.kind == PreviewContent::Picture) {
        ScrollPicture(0, -notches * static_cast<int>(lines) * MulDiv(16, WindowDpi(Handle()), 96));
    } else {
        ScrollLines(-static_cast<std::int64_t>(notches) * static_cast<std::int64_t>(lines));
    }
}

bool PreviewPane::OnCommand(WORD id, WORD code, HWND control) {
    if (control == cmbZoom_ && control && code == CBN_SELCHANGE) {
        SetZoomIndex(static_cast<int>(SendMessageW(cmbZoom_, CB_GETCURSEL, 0, 0)));
        return true;
    }
    if (control == cmbPalette_ && control && code == CBN_SELCHANGE) {
        const LRESULT chosen = SendMessageW(cmbPalette_, CB_GETCURSEL, 0, 0);
        if (chosen >= 0) {
            ChoosePalette(static_cast<std::uint32_t>(chosen));
        }
        return true;
    }
    if (control == nullptr && id >= IDM_ZOOM_FIT && id <= IDM_ZOOM_400) {
        SetZoomIndex(id - IDM_ZOOM_FIT);
        return true;
    }
    return false;
}

void PreviewPane::ShowMenu(POINT screen) {
    if (screen.x == -1 && screen.y == -1) {
        RECT area = ViewArea();
        screen = POINT{area.left, area.top};
        ClientToScreen(Handle(), &screen);
    }
    UniqueMenu popup(CreatePopupMenu());
    HMENU menu = popup.get();
    if (!menu) {
        return;
    }
    const bool picture = content_.kind == PreviewContent::Picture;
    const UINT state = picture ? MF_ENABLED : MF_GRAYED;
    AppendMenuW(menu, MF_STRING | state, IDM_SAVE_PNG, L"Save as &PNG...");
    AppendMenuW(menu, MF_STRING | state, IDM_COPY_IMAGE, L"&Copy Image");
    if (picture) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        for (int i = 0; i < static_cast<int>(std::size(kZooms)); ++i) {
            const std::wstring caption =
                kZooms[i] == 0 ? L"&Fit" : L"&" + std::to_wstring(kZooms[i]) + L" %";
            AppendMenuW(menu, MF_STRING | (i == zoom_ ? MF_CHECKED : 0),
                        static_cast<UINT>(IDM_ZOOM_FIT + i), caption.c_str());
        }
    }
    HWND owner = GetAncestor(Handle(), GA_ROOT);
    SetForegroundWindow(owner);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                         screen.x, screen.y, Handle(), nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    popup.reset();
    if (chosen >= IDM_ZOOM_FIT && chosen <= IDM_ZOOM_400) {
        SetZoomIndex(static_cast<int>(chosen - IDM_ZOOM_FIT));
    } else if (chosen != 0) {
        // The picture's commands are the window's, as on the list's menu.
        SendMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    }
}

} // namespace tesserine::ui
