// Where the running program lives.
#pragma once

#include <string>

namespace tesserine::settings {

// The full path of the running executable, as the system reports it.
std::wstring ExecutablePath();

// The folder part of `executablePath` (everything before its last backslash).
std::wstring FolderOf(const std::wstring& executablePath);

// `folder` with a backslash appended unless it already ends with one.
std::wstring WithBackslash(const std::wstring& folder);

} // namespace tesserine::settings
