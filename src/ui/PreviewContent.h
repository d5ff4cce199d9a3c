// What the preview pane shows of one entry, made off the window's thread: a texture's
// picture composed on a checkerboard, a text's first lines, or hex lines of its start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Archive.h"

namespace tesserine::ui {

struct PreviewContent {
    enum Kind { Nothing, Picture, Text, Hex } kind = Nothing;
    std::wstring summary;            // the first line: "TEX 256 x 256, ..." or a reason
    std::vector<std::wstring> lines; // Text and Hex
    std::uint32_t width = 0;         // Picture
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra; // Picture: width * height * 4, top down, opaque
};

// The bytes of an entry the hex and text views read from its start.
inline constexpr std::size_t kPreviewHead = 64 * 1024;

// Reads what the pane needs of `row` and makes its content; Nothing for a row whose length
// was never read.
PreviewContent MakePreview(const archive::Path& archive, const archive::LGPEntry& row);
// "00000010  41 42 ...  AB..", 16 bytes a line from `offset`.
std::vector<std::wstring> HexLines(const std::uint8_t* data, std::size_t size,
                                   std::uint64_t offset);

} // namespace tesserine::ui
