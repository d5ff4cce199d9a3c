// Interrupts on Windows: the console runs the handler on a thread of its own; a close
// event ends the process anyway once the handler returns, so it never does.
#include "platform/Interrupt.h"

#include <windows.h>

namespace tesserine {
namespace {

constexpr UINT kInterrupted = 130; // 128 + SIGINT, as a shell reports Ctrl+C

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    detail::Interrupted();
    // Closing the handles removes the files marked for removal.
    ::TerminateProcess(::GetCurrentProcess(), kInterrupted);
    return TRUE;
}

} // namespace

InterruptGuard::InterruptGuard(std::function<void()> closing) {
    detail::SetClosing(std::move(closing));
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptGuard::~InterruptGuard() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    detail::SetClosing({});
}

} // namespace tesserine
