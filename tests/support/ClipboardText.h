// What the clipboard holds as Unicode text, for the window tests that copy to it.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <string>

namespace tesserine::testkit {

inline std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) {
        return L"(no clipboard)";
    }
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

} // namespace tesserine::testkit

#endif
