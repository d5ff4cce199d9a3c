// The progress line of a long run on a terminal: "n/m", the rate and the entry's name, cut
// to the terminal's width so that it never wraps, redrawn at most ten times a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tesserine::cli {

// "12/40  3.4 MB/s  name" for entry `index` (0-based) of `total`, at most `columns` - 1
// columns wide (a text that fills the last column makes some terminals wrap). No rate
// while `bytesPerSecond` is not positive. `name` is printable UTF-8 (ShowName).
std::string ProgressText(std::size_t index, std::size_t total, double bytesPerSecond,
                         std::string_view name, std::size_t columns);

// "850 B/s", "12 KB/s", "3.4 MB/s": decimal units, two or three digits.
std::string RateText(double bytesPerSecond);

// Columns of the terminal that stderr is; 80 when it cannot be told.
std::size_t ErrorColumns();

class ProgressLine {
public:
    // Draws nothing unless `enabled` (stderr is a terminal).
    ProgressLine(std::size_t total, bool enabled);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Before entry `index`, with `bytesDone` bytes of the run written so far.
    void Show(std::size_t index, std::int64_t bytesDone, std::string_view name);
    // Blanks the line, so that what is printed next starts at its beginning.
    void Clear();

private:
    std::size_t total_;
    bool enabled_;
    std::size_t width_ = 0; // columns of what stands on the line
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_;
};

} // namespace tesserine::cli
