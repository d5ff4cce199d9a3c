/*
 * Starts a child process, making up to five attempts with pauses of 50, 100, 150 and 200 ms
 * between them.
 */
#include "StartProcess.h"

namespace tesserine::testkit {

BOOL StartProcess(const wchar_t* application, std::wstring& commandLine, BOOL inheritHandles,
                  DWORD flags, STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
    for (int attempt = 1;; ++attempt) {
        if (::CreateProcessW(application, commandLine.data(), nullptr, nullptr, inheritHandles,
                             flags, nullptr, nullptr, &startup, &process)) {
            return TRUE;
        }
        // Read at once, since a later API call may overwrite it; it is set again for the caller.
        DWORD error = ::GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == 5) {
            ::SetLastError(error);
            return FALSE;
        }
        ::Sleep(50 * attempt);
    }
}

} // namespace tesserine::testkit
