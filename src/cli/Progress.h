// A single updating line on a terminal for a run over many files.
#pragma once

#include "cli/Console.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace tesserine::cli {

// Redrawn at most ten times a second; nothing when disabled (stderr is no terminal).
class Progress {
public:
    Progress(std::size_t total, bool enabled) : total_(total), enabled_(enabled) {}
    ~Progress() { Clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `shown` is printable UTF-8 (ShowName or ShowPath of what is being done).
    void Show(std::size_t index, const std::string& shown) {
        if (!enabled_) {
            return;
        }
        auto now = std::chrono::steady_clock::now();
        if (shown_ && now - last_ < std::chrono::milliseconds(100)) {
            return;
        }
        last_ = now;
        // Appended piece by piece: GCC 12 gives a false -Wrestrict for "\r" + std::string.
        std::string text = "\r[";
        text += std::to_string(index + 1) + "/" + std::to_string(total_) + "] " + shown;
        std::size_t width = text.size() - 1;
        if (width < width_) {
            text.append(width_ - width, ' ');
        }
        width_ = width;
        WriteError(text);
        shown_ = true;
    }

    void Clear() {
        if (shown_) {
            std::string blank(width_ + 2, ' ');
            blank.front() = blank.back() = '\r';
            WriteError(blank);
            shown_ = false;
        }
    }

private:
    std::size_t total_;
    bool enabled_;
    bool shown_ = false;
    std::size_t width_ = 0;
    std::chrono::steady_clock::time_point last_;
};

} // namespace tesserine::cli
