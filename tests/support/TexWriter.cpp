/*
 * Turns a TexSpec into the bytes of a TEX texture: a header of little-endian fields, then the
 * palette, the pixels and the colour-key array. Direct5551 and Direct888 prepare specs for
 * direct-colour images, which a test may still change before it calls BuildTex. The fields are not
 * checked against each other, so inconsistent textures can be built too.
 */
#include "TexWriter.h"

namespace tesserine::testkit {
namespace {

// Overwrites four bytes in place; the string must already reach to at + 4.
void Put32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

} // namespace

std::string BuildTex(const TexSpec& s) {
    // The header is 4 bytes longer for version 2. Fields not set below stay zero.
    std::string out(s.version == 2 ? 240 : 236, '\0');
    Put32(out, 0x00, s.version);
    Put32(out, 0x08, s.colourKey ? 1 : 0);
    Put32(out, 0x0C, 1);
    Put32(out, 0x10, 5);
    const std::uint32_t stored = static_cast<std::uint32_t>(s.colours.size());
    // An explicit value wins, even one that does not match the colours. Otherwise 512 colours in 2
    // palettes give 256, and no palettes give 0 instead of a division by zero.
    const std::uint32_t perPalette =
        s.coloursPerPalette ? s.coloursPerPalette : (s.palettes ? stored / s.palettes : 0);
    Put32(out, 0x30, s.palettes);
    Put32(out, 0x34, s.indexed ? perPalette : 0);
    Put32(out, 0x38, 8 * s.bytesPerPixel);
    Put32(out, 0x3C, s.width);
    Put32(out, 0x40, s.height);
    Put32(out, 0x44, s.width * s.bytesPerPixel);
    Put32(out, 0x4C, s.indexed ? 1 : 0);
    Put32(out, 0x50, s.indexed ? 8 * s.bytesPerPixel : 0);
    Put32(out, 0x58, s.paletteSize ? s.paletteSize : stored);
    Put32(out, 0x5C, s.indexed ? perPalette : 0);
    Put32(out, 0x64, 8 * s.bytesPerPixel);
    Put32(out, 0x68, s.bytesPerPixel);
    // Each of these tables holds four 32-bit values, one per channel in the order red, green,
    // blue, alpha.
    for (int c = 0; c < 4; ++c) {
        Put32(out, 0x7C + 4 * c, s.masks[c]);
        Put32(out, 0x8C + 4 * c, s.shifts[c]);
        Put32(out, 0xAC + 4 * c, s.maxima[c]);
    }
    // Only tells whether a key array follows the pixels; its length is not stored here.
    Put32(out, 0xBC, s.keyArray.empty() ? 0 : 1);
    Put32(out, 0xC4, s.referenceAlpha);
    if (s.indexed) {
        for (std::uint32_t c : s.colours) {
            out += static_cast<char>(c & 0xFF);         // B
            out += static_cast<char>((c >> 8) & 0xFF);  // G
            out += static_cast<char>((c >> 16) & 0xFF); // R
            out += static_cast<char>(c >> 24);          // A
        }
    }
    out += s.pixels;
    for (std::uint8_t k : s.keyArray) {
        out += static_cast<char>(k);
    }
    return out;
}

// Low byte first, dropping the bytes above the pixel size: 0x7C00 in 2 bytes becomes 00 7C.
std::string PixelBytes(const std::vector<std::uint32_t>& values, std::uint32_t bytes) {
    std::string out;
    for (std::uint32_t v : values) {
        for (std::uint32_t i = 0; i < bytes; ++i) {
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    }
    return out;
}

TexSpec Direct5551(std::uint32_t width, std::uint32_t height,
                   const std::vector<std::uint32_t>& pixels) {
    TexSpec s;
    s.width = width;
    s.height = height;
    s.indexed = false;
    s.palettes = 0;
    s.bytesPerPixel = 2;
    // Each mask is the channel's maximum moved up by its shift, for instance 31 << 10 = 0x7C00 for
    // red.
    const std::uint32_t masks[4] = {0x7C00, 0x03E0, 0x001F, 0x8000};
    const std::uint32_t shifts[4] = {10, 5, 0, 15};
    const std::uint32_t maxima[4] = {31, 31, 31, 1};
    for (int c = 0; c < 4; ++c) {
        s.masks[c] = masks[c];
        s.shifts[c] = shifts[c];
        s.maxima[c] = maxima[c];
    }
    s.pixels = PixelBytes(pixels, 2);
    return s;
}

TexSpec Direct888(std::uint32_t width, std::uint32_t height,
                  const std::vector<std::uint32_t>& pixels, bool withAlpha) {
    TexSpec s;
    s.width = width;
    s.height = height;
    s.indexed = false;
    s.palettes = 0;
    s.bytesPerPixel = withAlpha ? 4 : 3;
    // Without alpha a pixel takes 3 bytes, and the mask, shift and maximum of the alpha channel
    // are all 0.
    const std::uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, withAlpha ? 0xFF000000u : 0};
    const std::uint32_t shifts[4] = {16, 8, 0, withAlpha ? 24u : 0};
    for (int c = 0; c < 4; ++c) {
        s.masks[c] = masks[c];
        s.shifts[c] = shifts[c];
        s.maxima[c] = (c < 3 || withAlpha) ? 255 : 0;
    }
    s.pixels = PixelBytes(pixels, s.bytesPerPixel);
    return s;
}

} // namespace tesserine::testkit
