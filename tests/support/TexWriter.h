// Test-only TEX textures built field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tesserine::testkit {

struct TexSpec {
    std::uint32_t version = 1;
    std::uint32_t width = 2;
    std::uint32_t height = 2;
    std::uint32_t bytesPerPixel = 1;
    bool indexed = true;
    std::uint32_t palettes = 1;
    std::uint32_t coloursPerPalette = 0; // 0: colours.size() / palettes
    std::uint32_t paletteSize = 0;       // 0: colours.size()
    std::vector<std::uint32_t> colours;  // 0xAARRGGBB, stored as B, G, R, A
    bool colourKey = false;
    std::vector<std::uint8_t> keyArray; // empty: no colour-key array
    std::uint32_t referenceAlpha = 255;
    // Red, green, blue, alpha.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    std::uint32_t shifts[4] = {0, 0, 0, 0};
    std::uint32_t maxima[4] = {0, 0, 0, 0};
    std::string pixels; // as stored
};

std::string BuildTex(const TexSpec& spec);
// The stored bytes of little-endian pixels of `bytes` each.
std::string PixelBytes(const std::vector<std::uint32_t>& values, std::uint32_t bytes);
// Direct-colour layouts.
TexSpec Direct5551(std::uint32_t width, std::uint32_t height,
                   const std::vector<std::uint32_t>& pixels);
TexSpec Direct888(std::uint32_t width, std::uint32_t height,
                  const std::vector<std::uint32_t>& pixels, bool withAlpha);

} // namespace tesserine::testkit
