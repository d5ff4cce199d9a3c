#include "ui/WindowHelpers.h"

#include "platform/SystemFunction.h"
#include "ui/Handles.h"

#include <commctrl.h>

#include <cstring>
#include <vector>

namespace tesserine::ui {

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        std::max(0, GetWindowTextW(window, text.data(), static_cast<int>(text.size())))));
    return text;
}

std::wstring StatusBarText(HWND statusBar, int part) {
    const LRESULT info = SendMessageW(statusBar, SB_GETTEXTLENGTHW, part, 0);
    std::vector<wchar_t> buffer(std::size_t(LOWORD(info)) + 1);
    SendMessageW(statusBar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(buffer.data()));
    return std::wstring(buffer.data());
}

void SetPanelText(HWND statusBar, int part, const std::wstring& text) {
    SendMessageW(statusBar, SB_SETTEXTW, static_cast<WPARAM>(part),
                 reinterpret_cast<LPARAM>(text.c_str()));
}

void ForEachSelectedRow(HWND list, const std::function<void(int row)>& visit) {
    for (int i = ListView_GetNextItem(list, -1, LVNI_SELECTED); i >= 0;
         i = ListView_GetNextItem(list, i, LVNI_SELECTED)) {
        visit(i);
    }
}

std::vector<std::size_t> SelectedRows(HWND list) {
    std::vector<std::size_t> rows;
    ForEachSelectedRow(list, [&rows](int row) { rows.push_back(static_cast<std::size_t>(row)); });
    return rows;
}

std::wstring ComboExItemText(HWND box, int index) {
    // The box tells no length: the buffer grows until the text fits with room to spare.
    for (std::size_t capacity = 512; capacity <= 65536; capacity *= 4) {
        std::vector<wchar_t> buffer(capacity, L'\0');
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT;
        item.iItem = index;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(capacity);
        if (!SendMessageW(box, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
            return {};
        }
        std::wstring text(item.pszText ? item.pszText : buffer.data());
        if (text.size() + 1 < capacity) {
            return text;
        }
    }
    return {};
}

int WindowDpi(HWND window) {
    static const auto forWindow =
        SystemFunction<UINT(WINAPI*)(HWND)>(L"user32.dll", "GetDpiForWindow");
    if (forWindow && window) {
        if (UINT dpi = forWindow(window)) {
            return static_cast<int>(dpi);
        }
    }
    int dpi = 0;
    if (ScopedGetDC screen(nullptr); screen) {
        dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    }
    return dpi > 0 ? dpi : 96;
}

settings::ScreenSize PrimaryScreenSize() {
    const long long dpi = WindowDpi(nullptr);
    const long long width = GetSystemMetrics(SM_CXSCREEN);
    const long long height = GetSystemMetrics(SM_CYSCREEN);
    return {static_cast<double>(width * 1440 / dpi), static_cast<double>(height * 1440 / dpi)};
}

HWND CreateChild(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style,
                 const RECT& place, int id, DWORD exStyle) {
    return CreateWindowExW(exStyle, windowClass, text, WS_CHILD | style, place.left, place.top,
                           place.right - place.left, place.bottom - place.top, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

bool PutOnClipboard(HWND owner, const std::wstring& text) {
    ClipboardLock clipboard(owner);
    if (!clipboard.IsOpen() || !EmptyClipboard()) {
        return false;
    }
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    void* at = memory ? GlobalLock(memory.get()) : nullptr;
    if (at == nullptr) {
        return false;
    }
    std::memcpy(at, text.c_str(), bytes);
    GlobalUnlock(memory.get());
    if (!SetClipboardData(CF_UNICODETEXT, memory.get())) {
        return false;
    }
    memory.release(); // the clipboard owns it now
    return true;
}

} // namespace tesserine::ui
