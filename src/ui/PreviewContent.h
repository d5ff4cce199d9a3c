// What the preview pane shows of one entry, made off the window's thread: a texture's
// picture composed on a checkerboard, or the start of a text or of other data, from which
// the pane reads on as it scrolls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "formats/Texture.h"

namespace tesserine::ui {

struct PreviewContent {
    enum Kind { Nothing, Picture, Text, Hex } kind = Nothing;
    std::wstring summary; // the first line: "TEX 256 x 256, ..." or a reason
    // Text and Hex: the entry's length and its first bytes.
    std::uint64_t length = 0;
    std::vector<std::uint8_t> head;
    // Picture: palette `palette` of `palettes`, as it is and over the checkerboard.
    std::uint32_t palette = 0;
    std::uint32_t palettes = 0;
    formats::Image image;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bgra; // width * height * 4, top down, opaque
};

// The bytes of an entry the hex and text views start from.
inline constexpr std::size_t kPreviewHead = 64 * 1024;

// Reads what the pane needs of `row` and makes its content, a texture in palette
// `palette`; Nothing for a row whose length was never read.
PreviewContent MakePreview(const archive::Path& archive, const archive::LGPEntry& row,
                           std::uint32_t palette = 0);

} // namespace tesserine::ui
