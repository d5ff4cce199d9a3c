// Interrupts of a command-line run: SIGINT, SIGTERM and SIGHUP on POSIX systems, the
// console's Ctrl+C, Ctrl+Break and close on Windows.
#pragma once

#include <functional>

namespace tesserine {

// While one lives, an interrupt removes the temporary file of every output file still open
// (the files of those names stay as they were), calls `closing` from a thread of its own to
// say what the run did, and ends the process with status 128 + the signal's number; on
// Windows 130 for each of the console's events, as for Ctrl+C. Only one at a time.
class InterruptGuard {
public:
    explicit InterruptGuard(std::function<void()> closing);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

namespace detail {
// What every platform does on an interrupt: removes the temporary files, calls the closing
// function, and does not return (the caller ends the process).
void Interrupted();
void SetClosing(std::function<void()> closing);
} // namespace detail

} // namespace tesserine
