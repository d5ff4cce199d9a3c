// FF7's TEX textures: the header, the layout check that tells a texture by its content, and
// the decoding of one palette into 8-bit RGBA. Portable; every field is hostile input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tesserine::formats {

using Bytes = std::span<const std::uint8_t>;

// Header sizes: version 1 is the game's, version 2 adds one field.
inline constexpr std::size_t kTexHeaderV1 = 236;
inline constexpr std::size_t kTexHeaderV2 = 240;
// Decoded pictures stay below this many pixels a side (and so within PNG's and int's range).
inline constexpr std::uint32_t kMaxTextureSide = 32768;

struct Channel {
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::uint32_t max = 0; // the largest value after mask and shift; 0 when absent
};

// The fields the decoder uses, and where the parts lie in the entry.
struct TextureInfo {
    std::uint32_t version = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bytesPerPixel = 0;
    bool indexed = false; // the palette flag
    std::uint32_t palettes = 0;
    std::uint32_t coloursPerPalette = 0;
    std::uint32_t paletteSize = 0; // colours stored, all palettes together
    bool colourKey = false;
    bool keyArray = false; // one byte per palette after the pixels overrides colourKey
    std::uint32_t referenceAlpha = 0;
    Channel red, green, blue, alpha;
    std::size_t paletteOffset = 0;
    std::size_t pixelOffset = 0;
    std::size_t keyOffset = 0;
    std::size_t end = 0; // just past the last byte the texture uses
};

struct TextureProbe {
    bool ok = false;
    std::string reason; // why it is no texture, when !ok
    TextureInfo info;
};

// Reads the header of `data` and checks that header, palettes, pixels and colour-key array
// lie within it. A texture is told by this alone, never by its name.
TextureProbe ProbeTexture(Bytes data);
inline bool IsTexture(Bytes data) {
    return ProbeTexture(data).ok;
}
// The bytes ProbeTexture needs to tell a texture from the start of an entry.
inline constexpr std::size_t kTexProbeBytes = kTexHeaderV2;
// The same from the entry's first bytes and its whole length, for a look before reading it.
TextureProbe ProbeTextureHeader(Bytes head, std::uint64_t length);

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4, rows top down
};

struct DecodeResult {
    bool ok = false;
    std::string reason; // "not a valid texture: ..." when !ok
    Image image;
};

// Palette `palette` (0-based) of the texture in `data` as RGBA; a direct-colour texture has
// only palette 0.
DecodeResult DecodeTexture(Bytes data, std::uint32_t palette = 0);
// What DecodeTexture would say of every palette, without making a picture: empty when all
// decode, else the reason.
std::string CheckTexture(Bytes data);
// CheckTexture from the first bytes and the length alone, as far as they tell: only indices
// can fail beyond the header, and only where an index can name a colour its palette lacks.
struct TextureCheck {
    std::string problem;      // as CheckTexture says it
    bool needsPixels = false; // no problem yet, but only CheckTexture on the whole entry tells
    TextureInfo info;
};
TextureCheck CheckTextureHeader(Bytes head, std::uint64_t length);
// Palettes a decode can ask for: the palette count, 1 for direct colour.
std::uint32_t PictureCount(const TextureInfo& info);

// Digits grouped by three with ",", 0 as "0".
std::string Grouped(std::uint64_t n);

// "TEX 256 x 256, 8-bit, 4 palettes, colour key".
std::string TextureSummary(const TextureInfo& info);

} // namespace tesserine::formats
