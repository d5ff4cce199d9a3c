// Windows only: CreateProcessW as the tests call it.
#pragma once

#include <string>
#include <windows.h>

namespace tesserine::testkit {

// CreateProcessW with the same arguments. Under load, Wine now and then reports a child
// that died while it was being set up, before any of its own code ran, as
// ERROR_INTERNAL_ERROR; such a start is tried again. Any other failure is returned at once,
// with GetLastError set.
BOOL StartProcess(const wchar_t* application, std::wstring& commandLine, BOOL inheritHandles,
                  DWORD flags, STARTUPINFOW& startup, PROCESS_INFORMATION& process);

} // namespace tesserine::testkit
