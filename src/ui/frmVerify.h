// The report window of a verify run: the findings in a sortable list (Severity, Entry,
// Finding), Copy to put them on the clipboard as text, and the closing line as its status.
#pragma once

#include <windows.h>

#include <string>

#include "archive/Verify.h"

namespace tesserine::ui {

inline constexpr wchar_t kVerifyClassName[] = L"TesserineVerify";
inline constexpr WORD kVerifyListId = 100;
inline constexpr WORD kVerifyCopyId = 101;
inline constexpr WORD kVerifyStatusId = 102;

// Opens the report over `owner`, closing one already open there; the window is its own
// and goes when closed. Returns it, or null when it cannot be created.
HWND ShowVerifyReport(HWND owner, const std::wstring& archiveName,
                      const archive::VerifyResult& result, const std::wstring& closing);

} // namespace tesserine::ui
