// What an entry holds, told by its bytes: a texture, text or other data.
#pragma once

#include "formats/Texture.h"

#include <cstdint>
#include <string>

namespace tesserine::formats {

// No NUL byte anywhere, and at least 95 % of the first 4 KiB printable characters of code
// page 1252, tabs or line ends. An empty entry is data.
bool ReadsAsText(Bytes data);
// Lines of a text: its line ends (LF, CR LF or a lone CR), and one more for a last line
// without one.
std::uint64_t CountLines(Bytes data);

struct ContentKind {
    enum Kind { Texture, Text, Data } kind = Data;
    TextureInfo texture;     // Texture
    std::string problem;     // Texture: why it does not decode ("not a valid texture: ..."), or ""
    std::uint64_t lines = 0; // Text
    std::uint64_t size = 0;  // every kind: the entry's length
};
ContentKind KindOf(Bytes data);
// "TEX 256 x 256, 8-bit, 4 palettes, colour key", "text, 1,234 lines", "data, 5,000 bytes".
std::string Describe(const ContentKind& kind);
// "texture", "text" or "data".
const char* KindName(ContentKind::Kind kind);

} // namespace tesserine::formats
