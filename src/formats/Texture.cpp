// The TEX layout: 32-bit little-endian header fields, then the palettes (BGRA, four bytes a
// colour), the pixels (indices or direct colour, rows top down) and, when flagged, one
// colour-key byte per palette.
#include "formats/Texture.h"

#include <cstring>
#include <limits>

namespace tesserine::formats {
namespace {

// Field offsets in the header.
constexpr std::size_t kVersion = 0x00;
constexpr std::size_t kColourKeyFlag = 0x08;
constexpr std::size_t kPaletteCount = 0x30;
constexpr std::size_t kColoursPerPalette = 0x34;
constexpr std::size_t kWidth = 0x3C;
constexpr std::size_t kHeight = 0x40;
constexpr std::size_t kPaletteFlag = 0x4C;
constexpr std::size_t kPaletteSize = 0x58;
// Read when the field at kColoursPerPalette is zero.
constexpr std::size_t kColoursPerPaletteAgain = 0x5C;
constexpr std::size_t kBytesPerPixel = 0x68;
// Masks, shifts and maxima are each four 32-bit fields in a row, so alpha's maximum lies at 0xAC +
// 12 = 0xB8.
constexpr std::size_t kMasks = 0x7C;  // red, green, blue, alpha
constexpr std::size_t kShifts = 0x8C; // the same order
constexpr std::size_t kMaxima = 0xAC; // the same order
constexpr std::size_t kKeyArrayFlag = 0xBC;
constexpr std::size_t kReferenceAlpha = 0xC4;

// Does no bounds check: the caller makes sure that four bytes from `at` exist. Putting the value
// together byte by byte works on any byte order and alignment.
std::uint32_t U32(Bytes data, std::size_t at) {
    const std::uint8_t* p = data.data() + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

std::string Grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: 1234567 gets one with 6 left
        // and one with 3 left, "1,234,567". The test of i keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

namespace {

std::string Num(std::uint64_t n) {
    return Grouped(n);
}

std::string ByteCount(std::uint64_t n) {
    return Num(n) + (n == 1 ? " byte" : " bytes");
}

// a * b, or false when it does not fit in 64 bits.
bool Mul(std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
    // Dividing the maximum finds an overflow before it happens; the zero test guards the division.
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
        return false;
    }
    out = a * b;
    return true;
}

TextureProbe Fail(std::string reason) {
    TextureProbe p;
    p.reason = std::move(reason);
    return p;
}

// `which` is 0 to 3 for red, green, blue and alpha, the order in which the header stores them.
Channel ChannelAt(Bytes head, std::size_t which) {
    return Channel{U32(head, kMasks + 4 * which), U32(head, kShifts + 4 * which),
                   U32(head, kMaxima + 4 * which)};
}

// The format checks that go beyond the layout: what a decode needs besides the bytes.
std::string FormatProblem(const TextureInfo& t) {
    if (t.width > kMaxTextureSide || t.height > kMaxTextureSide) {
        return Num(t.width) + " x " + Num(t.height) + " is more than " + Num(kMaxTextureSide) +
               " pixels a side";
    }
    if (t.indexed) {
        if (t.palettes == 0) {
            return "indexed pixels without a palette";
        }
        if (t.coloursPerPalette == 0) {
            return "palettes of no colours";
        }
        // paletteSize counts colours, not bytes: 4 palettes of 256 need 1024. PaletteColours
        // relies on this check, as it reads its palette without one.
        if (std::uint64_t(t.palettes) * t.coloursPerPalette > t.paletteSize) {
            return Num(t.palettes) + " palettes of " + Num(t.coloursPerPalette) +
                   " colours need more than the " + Num(t.paletteSize) + " colours stored";
        }
        // DecodeIndexed puts an index together from one or two bytes.
        if (t.bytesPerPixel > 2) {
            return "indices of " + ByteCount(t.bytesPerPixel);
        }
        return {};
    }
    if (t.bytesPerPixel < 2) {
        return "direct colour in 1 byte a pixel";
    }
    const Channel* channels[] = {&t.red, &t.green, &t.blue, &t.alpha};
    const char* names[] = {"red", "green", "blue", "alpha"};
    // Two bytes a pixel give 0xFFFF. The shift is done in 64 bits because four bytes shift by 32,
    // which a 32-bit value does not allow.
    const std::uint64_t inPixel = (std::uint64_t(1) << (8 * t.bytesPerPixel)) - 1;
    for (int i = 0; i < 4; ++i) {
        if (channels[i]->mask & ~inPixel) {
            return std::string("the ") + names[i] + " mask lies outside a pixel of " +
                   ByteCount(t.bytesPerPixel);
        }
        // Component shifts a 32-bit value by this much, which C++ leaves undefined from 32 on.
        if (channels[i]->shift >= 32) {
            return std::string("a ") + names[i] + " shift of " + Num(channels[i]->shift);
        }
    }
    return {};
}

// The colours of palette k as RGBA words (bytes R, G, B, A in memory order), colour key and
// reference alpha applied.
std::vector<std::uint32_t> PaletteColours(Bytes data, const TextureInfo& t, std::uint32_t k) {
    // When there is a key array, its byte for this palette decides and the header's flag is not
    // consulted.
    const bool keyed = t.keyArray ? data[t.keyOffset + k] != 0 : t.colourKey;
    std::vector<std::uint32_t> colours(t.coloursPerPalette);
    const std::uint8_t* p =
        data.data() + t.paletteOffset + std::size_t(k) * t.coloursPerPalette * 4;
    for (std::uint32_t i = 0; i < t.coloursPerPalette; ++i, p += 4) {
        // Swaps the stored blue, green, red, alpha into red, green, blue, alpha.
        std::uint8_t rgba[4] = {p[2], p[1], p[0], p[3]};
        // The game's files mark colours for its blending with alpha 0xFE.
        if (rgba[3] == 0xFE) {
            rgba[3] = static_cast<std::uint8_t>(t.referenceAlpha & 0xFF);
        }
        // The key takes colour 0 of the palette and clears all four bytes, after the alpha step so
        // that its result wins.
        if (keyed && i == 0) {
            rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
        }
        std::uint32_t word;
        static_assert(sizeof word == sizeof rgba);
        // Copied as bytes, so the order in memory stays R, G, B, A whatever the machine's byte
        // order.
        std::memcpy(&word, rgba, 4);
        colours[i] = word;
    }
    return colours;
}

// Pixels count row by row: in a width of 256, pixel 515 is 2 * 256 + 3 and is reported as (3, 2).
std::string IndexProblem(const TextureInfo& t, std::size_t pixel, std::uint32_t index) {
    return "pixel (" + Num(pixel % t.width) + ", " + Num(pixel / t.width) + ") takes colour " +
           Num(index) + " of a palette of " + Num(t.coloursPerPalette);
}

// Decodes indexed pixels through palette k; `out` may be null for a check alone.
std::string DecodeIndexed(Bytes data, const TextureInfo& t, std::uint32_t k, std::uint8_t* out) {
    // A check alone compares indices with the palette's length and needs no colours.
    const std::vector<std::uint32_t> colours =
        out ? PaletteColours(data, t, k) : std::vector<std::uint32_t>();
    const std::size_t count = std::size_t(t.width) * t.height;
    const std::uint8_t* p = data.data() + t.pixelOffset;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t index = p[0];
        if (t.bytesPerPixel == 2) {
            index |= std::uint32_t(p[1]) << 8;
        }
        p += t.bytesPerPixel;
        // Must come before the lookup, which has no bounds check of its own. Pixels already
        // written stay in `out`, so the caller has to drop them on failure.
        if (index >= t.coloursPerPalette) {
            return IndexProblem(t, i, index);
        }
        if (out) {
            std::memcpy(out + 4 * i, &colours[index], 4);
        }
    }
    return {};
}

// Scales a channel to 0 to 255, rounding down. With mask 0xF800, shift 11 and maximum 31, a stored
// 16 gives 16 * 255 / 31 = 131. A maximum of zero means the channel is absent; a value above the
// maximum is capped at 255.
std::uint8_t Component(std::uint32_t pixel, const Channel& c, std::uint8_t absent) {
    if (c.max == 0) {
        return absent;
    }
    const std::uint64_t value = std::uint64_t((pixel & c.mask) >> c.shift) * 255 / c.max;
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

void DecodeDirect(Bytes data, const TextureInfo& t, std::uint8_t* out) {
    const std::size_t count = std::size_t(t.width) * t.height;
    const std::uint8_t* p = data.data() + t.pixelOffset;
    // Direct colour has a single picture, so the first key byte speaks for it; the probe made sure
    // that a key array holds at least one.
    const bool keyed = t.keyArray ? data[t.keyOffset] != 0 : t.colourKey;
    for (std::size_t i = 0; i < count; ++i, out += 4) {
        std::uint32_t pixel = 0;
        for (std::uint32_t b = 0; b < t.bytesPerPixel; ++b) {
            pixel |= std::uint32_t(p[b]) << (8 * b);
        }
        p += t.bytesPerPixel;
        // The colour key takes the pixels whose colour bits are all clear.
        if (keyed && (pixel & ~t.alpha.mask) == 0) {
            out[0] = out[1] = out[2] = out[3] = 0;
            continue;
        }
        out[0] = Component(pixel, t.red, 0);
        out[1] = Component(pixel, t.green, 0);
        out[2] = Component(pixel, t.blue, 0);
        // Without an alpha channel the picture is opaque.
        out[3] = Component(pixel, t.alpha, 255);
    }
}

std::string Invalid(const std::string& reason) {
    return "not a valid texture: " + reason;
}

} // namespace

TextureProbe ProbeTextureHeader(Bytes head, std::uint64_t length) {
    // The version alone comes first, because it decides how long the header has to be.
    if (head.size() < 4 || length < 4) {
        return Fail("shorter than a header");
    }
    TextureInfo t;
    t.version = U32(head, kVersion);
    if (t.version != 1 && t.version != 2) {
        return Fail("version " + Num(t.version) + " is neither 1 nor 2");
    }
    const std::size_t header = t.version == 1 ? kTexHeaderV1 : kTexHeaderV2;
    // `head` may be just the start of an entry of `length` bytes. Both must cover the header; the
    // sizes further down are measured against `length`.
    if (length < header || head.size() < header) {
        return Fail("the entry (" + ByteCount(length) + ") is shorter than a header of version " +
                    Num(t.version) + " (" + ByteCount(header) + ")");
    }
    t.colourKey = U32(head, kColourKeyFlag) != 0;
    t.palettes = U32(head, kPaletteCount);
    t.coloursPerPalette = U32(head, kColoursPerPalette);
    if (t.coloursPerPalette == 0) {
        t.coloursPerPalette = U32(head, kColoursPerPaletteAgain);
    }
    t.width = U32(head, kWidth);
    t.height = U32(head, kHeight);
    t.indexed = U32(head, kPaletteFlag) != 0;
    t.paletteSize = U32(head, kPaletteSize);
    t.bytesPerPixel = U32(head, kBytesPerPixel);
    t.red = ChannelAt(head, 0);
    t.green = ChannelAt(head, 1);
    t.blue = ChannelAt(head, 2);
    t.alpha = ChannelAt(head, 3);
    t.keyArray = U32(head, kKeyArrayFlag) != 0;
    t.referenceAlpha = U32(head, kReferenceAlpha);

    if (t.width == 0 || t.height == 0) {
        return Fail("no pixels (" + Num(t.width) + " x " + Num(t.height) + ")");
    }
    // Later code counts on 1 to 4: a pixel is gathered into 32 bits, and FormatProblem shifts by 8
    // times this number.
    if (t.bytesPerPixel == 0 || t.bytesPerPixel > 4) {
        return Fail(ByteCount(t.bytesPerPixel) + " a pixel");
    }
    // Every size in 64 bits, each part checked against what is left of the entry.
    std::uint64_t left = length - header;
    // Four bytes a colour. Direct colour takes no palette bytes, whatever the size field says.
    const std::uint64_t paletteBytes = t.indexed ? std::uint64_t(t.paletteSize) * 4 : 0;
    if (paletteBytes > left) {
        return Fail("the palettes (" + ByteCount(paletteBytes) +
                    ") run past the end of the entry (" + ByteCount(length) + ")");
    }
    left -= paletteBytes;
    std::uint64_t pixelBytes = 0;
    // Width times height of two 32-bit numbers fits in 64 bits; the factor for the bytes a pixel
    // may not, so Mul checks it.
    if (!Mul(std::uint64_t(t.width) * t.height, t.bytesPerPixel, pixelBytes) || pixelBytes > left) {
        return Fail("the pixels of " + Num(t.width) + " x " + Num(t.height) + " at " +
                    ByteCount(t.bytesPerPixel) + " run past the end of the entry (" +
                    ByteCount(length) + ")");
    }
    left -= pixelBytes;
    // One byte a palette, or a single one when the header names no palettes.
    const std::uint64_t keyBytes = t.keyArray ? std::uint64_t(t.palettes ? t.palettes : 1) : 0;
    if (keyBytes > left) {
        return Fail("the colour-key array runs past the end of the entry (" + ByteCount(length) +
                    ")");
    }
    // The parts follow one another without gaps. With 256 stored colours and 16 x 16 one-byte
    // indices, the pixels start 1024 bytes behind the header and the key array 1280 bytes behind
    // it.
    t.paletteOffset = header;
    t.pixelOffset = static_cast<std::size_t>(header + paletteBytes);
    t.keyOffset = static_cast<std::size_t>(t.pixelOffset + pixelBytes);
    t.end = static_cast<std::size_t>(t.keyOffset + keyBytes);
    TextureProbe probe;
    probe.ok = true;
    probe.info = t;
    return probe;
}

TextureProbe ProbeTexture(Bytes data) {
    return ProbeTextureHeader(data, data.size());
}

std::uint32_t PictureCount(const TextureInfo& info) {
    return info.indexed ? info.palettes : 1;
}

TextureCheck CheckTextureHeader(Bytes head, std::uint64_t length) {
    TextureCheck check;
    const TextureProbe probe = ProbeTextureHeader(head, length);
    if (!probe.ok) {
        check.problem = Invalid(probe.reason);
        return check;
    }
    check.info = probe.info;
    if (std::string problem = FormatProblem(probe.info); !problem.empty()) {
        check.problem = Invalid(problem);
        return check;
    }
    // A palette of 256 colours covers every one-byte index, so the pixels need no look; with 16
    // colours an index may be out of range and they do. FormatProblem has already limited indices
    // to one or two bytes.
    const std::uint64_t indices = probe.info.bytesPerPixel == 2 ? 65536 : 256;
    check.needsPixels = probe.info.indexed && probe.info.coloursPerPalette < indices;
    return check;
}

std::string CheckTexture(Bytes data) {
    TextureCheck check = CheckTextureHeader(data, data.size());
    // False both for a texture with a problem and for one that is settled by its header, so
    // `problem` holds the reason or is empty.
    if (!check.needsPixels) {
        return std::move(check.problem);
    }
    // Palette 0 stands for all of them: each has the same number of colours, and without an output
    // no palette is read.
    if (std::string problem = DecodeIndexed(data, check.info, 0, nullptr); !problem.empty()) {
        return Invalid(problem);
    }
    return {};
}

DecodeResult DecodeTexture(Bytes data, std::uint32_t palette) {
    DecodeResult result;
    const TextureProbe probe = ProbeTexture(data);
    if (!probe.ok) {
        result.reason = Invalid(probe.reason);
        return result;
    }
    const TextureInfo& t = probe.info;
    if (std::string problem = FormatProblem(t); !problem.empty()) {
        result.reason = Invalid(problem);
        return result;
    }
    // `palette` counts from 0 and the message from 1, so asking for 4 of 4 palettes reports "no
    // palette 5".
    if (palette >= PictureCount(t)) {
        result.reason = "no palette " + Num(std::uint64_t(palette) + 1) + " (the texture has " +
                        Num(PictureCount(t)) + ")";
        return result;
    }
    // Within the entry's length and at most kMaxTextureSide a side: no huge allocation.
    result.image.width = t.width;
    result.image.height = t.height;
    result.image.rgba.resize(std::size_t(t.width) * t.height * 4);
    if (t.indexed) {
        if (std::string problem = DecodeIndexed(data, t, palette, result.image.rgba.data());
            !problem.empty()) {
            // Decoding may stop halfway; the partly filled picture is dropped, so a failed result
            // carries none.
            result.image = {};
            result.reason = Invalid(problem);
            return result;
        }
    } else {
        DecodeDirect(data, t, result.image.rgba.data());
    }
    result.ok = true;
    return result;
}

std::string TextureSummary(const TextureInfo& t) {
    std::string text = "TEX " + std::to_string(t.width) + " x " + std::to_string(t.height) + ", " +
                       std::to_string(8 * t.bytesPerPixel) + "-bit";
    if (t.indexed) {
        text += ", " + Num(t.palettes) + (t.palettes == 1 ? " palette" : " palettes");
    }
    // Either the header's flag or a key array is enough to mention it, even if the array's bytes
    // are all zero.
    if (t.colourKey || t.keyArray) {
        text += ", colour key";
    }
    return text;
}

} // namespace tesserine::formats
