#include "ui/PreviewLines.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace tesserine::ui {

namespace {

// What is read around a place that is not in hand: a few screens of either view.
constexpr std::size_t kWindow = 16 * 1024;

bool IsLineEnd(std::uint8_t c) {
    return c == '\r' || c == '\n';
}

std::wstring TextLine(const std::uint8_t* data, std::size_t size) {
    std::string line;
    line.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\t') {
            line += "    ";
        } else {
            line += static_cast<char>(data[i]);
        }
    }
    if (line.empty()) {
        return {};
    }
    const int n = static_cast<int>(line.size());
    std::wstring wide(line.size(), L'\0');
    const int made = MultiByteToWideChar(1252, 0, line.data(), n, wide.data(), n);
    wide.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
    return wide;
}

} // namespace

std::vector<std::wstring> HexLines(const std::uint8_t* data, std::size_t size,
                                   std::uint64_t offset) {
    std::vector<std::wstring> lines;
    for (std::size_t at = 0; at < size; at += 16) {
        wchar_t text[96] = {};
        int n = std::swprintf(text, 96, L"%08llX ", static_cast<unsigned long long>(offset + at));
        const std::size_t count = std::min<std::size_t>(16, size - at);
        for (std::size_t i = 0; i < 16; ++i) {
            n += i < count ? std::swprintf(text + n, 96 - n, L" %02X", data[at + i])
                           : std::swprintf(text + n, 96 - n, L"   ");
        }
        n += std::swprintf(text + n, 96 - n, L"  ");
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t c = data[at + i];
            text[n++] = c >= 0x20 && c < 0x7F ? static_cast<wchar_t>(c) : L'.';
        }
        lines.emplace_back(text, static_cast<std::size_t>(n));
    }
    return lines;
}

void EntryLines::Reset(Mode mode, std::uint64_t length, std::vector<std::uint8_t> head,
                       Reader read) {
    mode_ = mode;
    length_ = length;
    top_ = 0;
    read_ = std::move(read);
    windowStart_ = 0;
    window_ = std::move(head);
    bytesRead_ = 0;
    lastTopRows_ = 0;
}

const std::uint8_t* EntryLines::Bytes(std::uint64_t offset, std::size_t size, std::size_t& got) {
    got = 0;
    if (offset >= length_) {
        return nullptr;
    }
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, length_ - offset));
    const std::uint64_t windowEnd = windowStart_ + window_.size();
    if (offset < windowStart_ || offset + size > windowEnd) {
        // Some of what lies before too: the text view steps back from here.
        const std::uint64_t start = offset > kWindow / 4 ? offset - kWindow / 4 : 0;
        const std::size_t want = std::max(kWindow, size + static_cast<std::size_t>(offset - start));
        window_.clear();
        windowStart_ = start;
        if (!read_ || !read_(start, want, window_)) {
            window_.clear();
            return nullptr;
        }
        bytesRead_ += window_.size();
    }
    const auto skip = static_cast<std::size_t>(offset - windowStart_);
    if (skip >= window_.size()) {
        return nullptr;
    }
    got = std::min(size, window_.size() - skip);
    return window_.data() + skip;
}

std::uint64_t EntryLines::NextLine(std::uint64_t at) {
    std::size_t got = 0;
    const std::uint8_t* p = Bytes(at, kLongestLine + 1, got);
    if (!p) {
        return length_;
    }
    const std::size_t scan = std::min(got, kLongestLine);
    for (std::size_t i = 0; i < scan; ++i) {
        if (IsLineEnd(p[i])) {
            return at + i + 1 + (p[i] == '\r' && i + 1 < got && p[i + 1] == '\n' ? 1 : 0);
        }
    }
    return at + scan;
}

std::uint64_t EntryLines::PreviousLine(std::uint64_t at) {
    if (at == 0) {
        return 0;
    }
    const std::uint64_t from = at > kLongestLine + 2 ? at - kLongestLine - 2 : 0;
    std::size_t got = 0;
    const std::uint8_t* p = Bytes(from, static_cast<std::size_t>(at - from), got);
    if (!p || got < at - from) {
        return at > kLongestLine ? at - kLongestLine : 0;
    }
    // The previous line's end: past the line end before `at`, if there is one.
    std::uint64_t end = at;
    if (p[end - 1 - from] == '\n') {
        --end;
        if (end > from && p[end - 1 - from] == '\r') {
            --end;
        }
    } else if (p[end - 1 - from] == '\r') {
        --end;
    }
    const std::uint64_t least = end > kLongestLine ? end - kLongestLine : 0;
    for (std::uint64_t i = end; i > std::max(least, from); --i) {
        if (IsLineEnd(p[i - 1 - from])) {
            return i;
        }
    }
    return least;
}

std::uint64_t EntryLines::LineStart(std::uint64_t at) {
    at = std::min(at, length_);
    const std::uint64_t from = at > kLongestLine ? at - kLongestLine : 0;
    std::size_t got = 0;
    const std::uint8_t* p = Bytes(from, static_cast<std::size_t>(at - from) + 1, got);
    if (!p) {
        return at;
    }
    // The LF of a CR LF belongs to the line the CR ends.
    std::uint64_t end = at;
    if (end > from && end - from < got && p[end - from] == '\n' && p[end - 1 - from] == '\r') {
        --end;
    }
    for (std::uint64_t i = end; i > from; --i) {
        if (IsLineEnd(p[i - 1 - from])) {
            return i;
        }
    }
    return from == 0 ? 0 : at;
}

std::uint64_t EntryLines::LastTop(std::size_t rows) {
    rows = std::max<std::size_t>(rows, 1);
    if (mode_ == Hex) {
        const std::uint64_t lines = (length_ + 15) / 16;
        return lines > rows ? (lines - rows) * 16 : 0;
    }
    if (lastTopRows_ != rows) {
        std::uint64_t at = length_;
        for (std::size_t i = 0; i < rows && at > 0; ++i) {
            at = PreviousLine(at);
        }
        lastTop_ = at;
        lastTopRows_ = rows;
    }
    return lastTop_;
}

std::vector<std::wstring> EntryLines::Lines(std::size_t count) {
    std::vector<std::wstring> lines;
    std::uint64_t at = top_;
    while (lines.size() < count && at < length_) {
        std::size_t got = 0;
        if (mode_ == Hex) {
            const std::uint8_t* p = Bytes(at, 16, got);
            if (!p) {
                break;
            }
            lines.push_back(HexLines(p, got, at).front());
            at += got;
            continue;
        }
        const std::uint8_t* p = Bytes(at, kLongestLine, got);
        if (!p) {
            break;
        }
        std::size_t n = 0;
        while (n < got && !IsLineEnd(p[n])) {
            ++n;
        }
        lines.push_back(TextLine(p, n));
        at = NextLine(at);
    }
    return lines;
}

void EntryLines::Scroll(std::int64_t lines, std::size_t rows) {
    const std::uint64_t last = LastTop(rows);
    if (mode_ == Hex) {
        const auto line = static_cast<std::int64_t>(top_ / 16) + lines;
        top_ = std::min<std::uint64_t>(
            static_cast<std::uint64_t>(std::max<std::int64_t>(line, 0)) * 16, last);
        return;
    }
    top_ = std::min(top_, last);
    for (; lines > 0 && top_ < last; --lines) {
        top_ = std::min(NextLine(top_), last);
    }
    for (; lines < 0 && top_ > 0; ++lines) {
        top_ = PreviousLine(top_);
    }
}

void EntryLines::ScrollTo(std::uint64_t position, std::size_t rows) {
    const std::uint64_t last = LastTop(rows);
    if (mode_ == Hex) {
        top_ = std::min(position * 16, last);
        return;
    }
    top_ = position >= last ? last : LineStart(position);
}

void EntryLines::End(std::size_t rows) {
    top_ = LastTop(rows);
}

std::uint64_t EntryLines::PageUnits(std::size_t rows) {
    return mode_ == Hex ? rows : length_ - LastTop(rows);
}

std::uint64_t EntryLines::Units() const {
    return mode_ == Hex ? (length_ + 15) / 16 : length_;
}

} // namespace tesserine::ui
