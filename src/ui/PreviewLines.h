// The hex or text lines of an entry of any length, from a place in it: bytes are read a
// window at a time around what is shown, never the whole entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesserine::ui {

class EntryLines {
public:
    // Up to `size` bytes from `offset` (fewer at the end); false when the read failed.
    using Reader = std::function<bool(std::uint64_t offset, std::size_t size,
                                      std::vector<std::uint8_t>& bytes)>;
    enum Mode { Hex, Text };
    // A text line longer than this goes on in the next line of the view.
    static constexpr std::size_t kLongestLine = 1024;

    // `head` is the entry's start as already read, kept as the first window.
    void Reset(Mode mode, std::uint64_t length, std::vector<std::uint8_t> head, Reader read);
    Mode GetMode() const { return mode_; }
    std::uint64_t Length() const { return length_; }

    // Up to `count` lines from the top.
    std::vector<std::wstring> Lines(std::size_t count);
    // The top moved by `lines` (up when negative), kept where `rows` lines still show.
    void Scroll(std::int64_t lines, std::size_t rows);
    // The top at a place of the scroll bar: a hex line, or the text line holding that byte.
    void ScrollTo(std::uint64_t position, std::size_t rows);
    void Home() { top_ = 0; }
    void End(std::size_t rows);

    // The scroll bar in its units (hex lines, text bytes): the range and the top's place.
    std::uint64_t Units() const;
    std::uint64_t Position() const { return mode_ == Hex ? top_ / 16 : top_; }
    // The scroll bar's page for `rows` lines: the last page's share of the units.
    std::uint64_t PageUnits(std::size_t rows);
    // The byte offset of the top line.
    std::uint64_t Top() const { return top_; }
    // The bytes read from the entry so far, beyond the head.
    std::uint64_t BytesRead() const { return bytesRead_; }

private:
    // Bytes [offset, offset + size) clipped to the entry, read when not in the window.
    const std::uint8_t* Bytes(std::uint64_t offset, std::size_t size, std::size_t& got);
    // The text line after / before the one starting at `at`.
    std::uint64_t NextLine(std::uint64_t at);
    std::uint64_t PreviousLine(std::uint64_t at);
    // The start of the text line holding byte `at`.
    std::uint64_t LineStart(std::uint64_t at);
    // Where the top may go at most for `rows` lines to show.
    std::uint64_t LastTop(std::size_t rows);

    Mode mode_ = Hex;
    std::uint64_t length_ = 0;
    std::uint64_t top_ = 0;
    Reader read_;
    std::uint64_t windowStart_ = 0;
    std::vector<std::uint8_t> window_;
    std::uint64_t bytesRead_ = 0;
    std::size_t lastTopRows_ = 0; // LastTop's answer kept for this many rows
    std::uint64_t lastTop_ = 0;
};

// "00000010  41 42 ...  AB..", 16 bytes a line from `offset`.
std::vector<std::wstring> HexLines(const std::uint8_t* data, std::size_t size,
                                   std::uint64_t offset);

} // namespace tesserine::ui
