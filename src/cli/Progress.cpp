/*
 * Draws a progress line on stderr that overwrites itself, starting with a carriage return and
 * ending without a line feed. Show limits how often it draws, has ProgressText fit the text to the
 * current width, and pads over what the previous text left; Clear blanks the line, also on
 * destruction. Widths count UTF-8 characters, not bytes.
 */
#include "cli/Progress.h"

#include "cli/Console.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tesserine::cli {
namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Appends `text` to `out` while `out` stays within `limit` columns (one per character).
void AppendFitting(std::string& out, std::size_t& width, std::string_view text, std::size_t limit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsContinuation(text[i])) {
            // Tested at a character's first byte, so a character goes in whole or not at all. The
            // width carries over between calls, so a full line takes no further text.
            if (width >= limit) {
                return;
            }
            ++width;
        }
        out += text[i];
    }
}

} // namespace

std::string RateText(double bytesPerSecond) {
    static const char* const kUnits[] = {"B/s", "KB/s", "MB/s", "GB/s", "TB/s"};
    std::size_t unit = 0;
    double value = bytesPerSecond;
    // Stops at 999.5 because "%.0f" would round that up to "1000". 3,400,000 is divided twice and
    // becomes "3.4 MB/s".
    while (value >= 999.5 && unit + 1 < std::size(kUnits)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    // From 9.95 the decimal goes, so 9.96 gives "10" and not "10.0". Plain bytes never get one.
    if (value < 9.95 && unit > 0) {
        std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    } else {
        std::snprintf(text, sizeof text, "%.0f %s", value, kUnits[unit]);
    }
    return text;
}

std::string ProgressText(std::size_t index, std::size_t total, double bytesPerSecond,
                         std::string_view name, std::size_t columns) {
    // 80 columns give a limit of 79; the test keeps 0 columns from wrapping round to a huge
    // unsigned number.
    const std::size_t limit = columns > 1 ? columns - 1 : 0;
    std::string out;
    std::size_t width = 0;
    AppendFitting(out, width, std::to_string(index + 1) + "/" + std::to_string(total), limit);
    if (bytesPerSecond > 0) {
        AppendFitting(out, width, "  " + RateText(bytesPerSecond), limit);
    }
    AppendFitting(out, width, "  ", limit);
    // Last, so that a narrow terminal cuts the name before the count and the rate.
    AppendFitting(out, width, name, limit);
    return out;
}

std::size_t ErrorColumns() {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info) &&
        info.srWindow.Right > info.srWindow.Left) {
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    }
#else
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
#endif
    return 80;
}

ProgressLine::ProgressLine(std::size_t total, bool enabled) : total_(total), enabled_(enabled) {}

ProgressLine::~ProgressLine() {
    Clear();
}

void ProgressLine::Show(std::size_t index, std::int64_t bytesDone, std::string_view name) {
    if (!enabled_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once. A skipped call leaves last_ as it was, so the wait runs from
    // the last drawing.
    if (shown_ && now - last_ < std::chrono::milliseconds(100)) {
        return;
    }
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double rate = seconds > 0 && bytesDone > 0 ? double(bytesDone) / seconds : 0;
    const std::size_t columns = ErrorColumns();
    std::string line = "\r";
    line += ProgressText(index, total_, rate, name, columns);
    std::size_t width = 0;
    // Starts behind the carriage return, which takes no column.
    for (std::size_t i = 1; i < line.size(); ++i) {
        width += IsContinuation(line[i]) ? 0 : 1;
    }
    // Blank what the longer line before left behind, within the terminal's width.
    const std::size_t blank = std::min(width_, columns > 1 ? columns - 1 : 0);
    // After 40 columns, a text of 30 gets 10 spaces, and width_ stays 40 for the next call.
    if (width < blank) {
        line.append(blank - width, ' ');
        width = blank;
    }
    width_ = width;
    WriteError(line);
    shown_ = true;
}

void ProgressLine::Clear() {
    if (shown_) {
        // A carriage return at each end and width_ spaces between: back to the start, overwrite,
        // back again.
        std::string blank(width_ + 2, ' ');
        blank.front() = blank.back() = '\r';
        WriteError(blank);
        shown_ = false;
    }
}

} // namespace tesserine::cli
