#include "formats/TextureEncode.h"

#include <climits>
#include <cstring>
#include <unordered_map>

// Only PNG, from memory: the files are read by the program's own file layer.
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace tesserine::formats {
namespace {

EncodeResult Refused(std::string reason) {
    EncodeResult r;
    r.reason = std::move(reason);
    return r;
}

bool Keyed(Bytes data, const TextureInfo& t) {
    return t.keyArray ? data[t.keyOffset] != 0 : t.colourKey;
}

void PutLittle(std::uint8_t* at, std::uint32_t value, std::uint32_t bytes) {
    for (std::uint32_t b = 0; b < bytes; ++b) {
        at[b] = static_cast<std::uint8_t>(value >> (8 * b));
    }
}

std::uint32_t Field(std::uint8_t value, const Channel& c) {
    if (c.max == 0 || c.mask == 0) {
        return 0;
    }
    const std::uint64_t scaled = (std::uint64_t(value) * c.max + 127) / 255;
    return static_cast<std::uint32_t>(scaled << c.shift) & c.mask;
}

void EncodeDirect(const TextureInfo& t, bool keyed, const Image& picture, std::uint8_t* out) {
    const std::uint8_t* p = picture.rgba.data();
    const std::size_t count = std::size_t(t.width) * t.height;
    for (std::size_t i = 0; i < count; ++i, p += 4, out += t.bytesPerPixel) {
        std::uint32_t pixel = 0;
        if (!keyed || p[3] != 0) {
            pixel = Field(p[0], t.red) | Field(p[1], t.green) | Field(p[2], t.blue) |
                    Field(p[3], t.alpha);
        }
        PutLittle(out, pixel, t.bytesPerPixel);
    }
}

std::string EncodeIndexed(const TextureInfo& t, bool keyed, const Image& picture,
                          std::uint8_t* palette, std::uint8_t* out) {
    const std::uint32_t most = t.bytesPerPixel == 1
                                   ? std::min<std::uint32_t>(t.coloursPerPalette, 256)
                                   : std::min<std::uint32_t>(t.coloursPerPalette, 65536);
    // With a colour key, colour 0 shows as transparent: it takes the transparent pixels.
    std::unordered_map<std::uint32_t, std::uint32_t> indexOf;
    std::vector<std::uint32_t> colours;
    if (keyed) {
        colours.push_back(0);
    }
    const std::uint8_t* p = picture.rgba.data();
    const std::size_t count = std::size_t(t.width) * t.height;
    for (std::size_t i = 0; i < count; ++i, p += 4, out += t.bytesPerPixel) {
        std::uint32_t index = 0;
        if (!keyed || p[3] != 0) {
            std::uint32_t rgba;
            std::memcpy(&rgba, p, 4);
            auto [at, added] = indexOf.emplace(rgba, static_cast<std::uint32_t>(colours.size()));
            if (added) {
                colours.push_back(rgba);
            }
            index = at->second;
        }
        if (colours.size() > most) {
            return "the picture has more than " + Grouped(most) + " colours" +
                   (keyed ? " besides the transparent one" : "") +
                   ", which a palette of this texture cannot hold";
        }
        PutLittle(out, index, t.bytesPerPixel);
    }
    for (std::size_t k = keyed ? 1 : 0; k < colours.size(); ++k) {
        std::uint8_t rgba[4];
        std::memcpy(rgba, &colours[k], 4);
        std::uint8_t* at = palette + 4 * k;
        at[0] = rgba[2];
        at[1] = rgba[1];
        at[2] = rgba[0];
        at[3] = rgba[3];
    }
    std::memset(palette + 4 * colours.size(), 0, 4 * (t.coloursPerPalette - colours.size()));
    return {};
}

std::string SizeProblem(std::uint32_t width, std::uint32_t height, const TextureInfo& t) {
    return "the picture is " + Grouped(width) + " x " + Grouped(height) + ", the texture " +
           Grouped(t.width) + " x " + Grouped(t.height);
}

} // namespace

PictureResult ReadPng(Bytes data) {
    PictureResult result;
    int w = 0, h = 0, channels = 0;
    if (data.size() > INT_MAX ||
        !stbi_info_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels)) {
        result.reason = "not a PNG picture";
        return result;
    }
    if (w <= 0 || h <= 0 || std::uint32_t(w) > kMaxTextureSide ||
        std::uint32_t(h) > kMaxTextureSide) {
        result.reason = "the picture is larger than " + Grouped(kMaxTextureSide) + " pixels a side";
        return result;
    }
    stbi_uc* pixels =
        stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        result.reason = std::string("the PNG cannot be read: ") + stbi_failure_reason();
        return result;
    }
    result.image.width = static_cast<std::uint32_t>(w);
    result.image.height = static_cast<std::uint32_t>(h);
    result.image.rgba.assign(pixels, pixels + std::size_t(w) * h * 4);
    stbi_image_free(pixels);
    result.ok = true;
    return result;
}

EncodeResult EncodeLike(Bytes original, const Image& picture) {
    // A texture that does not decode is not replaced: its format is not known well enough.
    if (std::string problem = CheckTexture(original); !problem.empty()) {
        return Refused(problem);
    }
    const TextureInfo t = ProbeTexture(original).info;
    if (picture.width != t.width || picture.height != t.height) {
        return Refused(SizeProblem(picture.width, picture.height, t));
    }
    if (picture.rgba.size() != std::size_t(t.width) * t.height * 4) {
        return Refused("the picture's pixels do not fill it");
    }
    if (t.indexed && t.palettes != 1) {
        return Refused("the texture has " + Grouped(t.palettes) +
                       " palettes, which one picture cannot give");
    }
    EncodeResult r;
    r.data.assign(original.begin(), original.end());
    const bool keyed = Keyed(original, t);
    if (t.indexed) {
        if (std::string problem = EncodeIndexed(t, keyed, picture, r.data.data() + t.paletteOffset,
                                                r.data.data() + t.pixelOffset);
            !problem.empty()) {
            return Refused(problem);
        }
    } else {
        EncodeDirect(t, keyed, picture, r.data.data() + t.pixelOffset);
    }
    r.ok = true;
    return r;
}

EncodeResult EncodePngLike(Bytes original, Bytes png) {
    if (std::string problem = CheckTexture(original); !problem.empty()) {
        return Refused(problem);
    }
    // Compared first, so that a picture of any size claimed is never decoded for nothing.
    const TextureInfo t = ProbeTexture(original).info;
    int w = 0, h = 0, channels = 0;
    if (png.size() > INT_MAX ||
        !stbi_info_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels)) {
        return Refused("not a PNG picture");
    }
    if (std::uint32_t(w) != t.width || std::uint32_t(h) != t.height) {
        return Refused(SizeProblem(std::uint32_t(w), std::uint32_t(h), t));
    }
    const PictureResult read = ReadPng(png);
    return read.ok ? EncodeLike(original, read.image) : Refused(read.reason);
}

} // namespace tesserine::formats
