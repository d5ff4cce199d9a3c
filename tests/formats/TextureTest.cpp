/*
 * Decodes small TEX textures built in memory and compares the pixels, then damages their fields or
 * length and checks the refusal. The three entry points must agree: the full check gives the same
 * text as the decoder, and the header check, which sees just the leading bytes and the total size,
 * gives that text too or asks for the pixels. Pixel data is written as strings with an explicit
 * length, since an index of 0 would otherwise end the string. Tables name their cases, so a
 * failure tells which one broke.
 */
#include "TexWriter.h"
#include "formats/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace tesserine::formats;
using tesserine::testkit::BuildTex;
using tesserine::testkit::Direct5551;
using tesserine::testkit::Direct888;
using tesserine::testkit::PixelBytes;
using tesserine::testkit::TexSpec;

namespace {

using Rgba = std::array<std::uint8_t, 4>;

Bytes Of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Groups the bytes in fours so that a mismatch is printed by pixel. The byte count must be a
// multiple of four, because the copy takes all the bytes while the division rounds down.
std::vector<Rgba> Pixels(const Image& image) {
    std::vector<Rgba> out(image.rgba.size() / 4);
    std::memcpy(out.data(), image.rgba.data(), image.rgba.size());
    return out;
}

// The colours of the palettes lie one after another in a single list, so four colours with two
// palettes mean two colours each, and palette 1 starts at the third.
TexSpec Indexed(std::vector<std::uint32_t> colours, std::uint32_t palettes, std::string pixels,
                std::uint32_t width = 2, std::uint32_t height = 2) {
    TexSpec s;
    s.width = width;
    s.height = height;
    s.colours = std::move(colours);
    s.palettes = palettes;
    s.pixels = std::move(pixels);
    return s;
}

struct DecodeCase {
    const char* what;
    TexSpec spec;
    std::uint32_t palette;
    std::vector<Rgba> expected;
};

TEST(DecodeTexture, EachKindGivesItsPixels) {
    const std::vector<std::uint32_t> four = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0x800000FF};
    TexSpec keyed = Indexed(four, 1, std::string("\0\1\2\3", 4));
    keyed.colourKey = true;
    TexSpec keyArray =
        Indexed({0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC}, 2, std::string("\0\1\0\1", 4));
    keyArray.keyArray = {0, 1}; // the second palette keyed, the first not, the flag aside
    // An alpha of 0xFE stands for the texture's reference alpha, here 0x80, while the 0xFF of the
    // second colour is kept.
    TexSpec reference = Indexed({0xFE102030, 0xFF405060}, 1, std::string("\0\1\1\0", 4));
    reference.referenceAlpha = 0x80;
    TexSpec wide =
        Indexed(std::vector<std::uint32_t>(300, 0xFF000000), 1, PixelBytes({0, 299, 256, 1}, 2));
    // Indices 299 and 256 do not fit in a byte. Read by their low byte alone they would name
    // colours 43 and 0, both black, and so miss the two colours set here.
    wide.bytesPerPixel = 2;
    wide.colours[299] = 0xFF0A0B0C;
    wide.colours[256] = 0xFF010203;
    TexSpec version2 = Indexed(four, 1, std::string("\3\2\1\0", 4));
    version2.version = 2;
    // 0x8000 has just its alpha bit set. The key looks at the colour bits alone, so this pixel
    // turns transparent exactly as 0x0000 does.
    TexSpec keyed5551 = Direct5551(2, 1, {0x8000, 0x0000});
    keyed5551.colourKey = true;
    TexSpec keyed888 = Direct888(2, 1, {0x000000, 0x010203}, false);
    keyed888.colourKey = true;

    // Two rows are worth working out. In the third of three palettes, six colours give two each,
    // so palette 2 starts at colour 4 and index 1 is 0xFF0D0E0F, or 13, 14, 15. In 5-5-5-1, 0x4210
    // holds 16 in each colour channel and a clear alpha bit; 16 * 255 / 31 rounds down to 131,
    // with alpha 0.
    const DecodeCase cases[] = {
        {"8-bit, one palette",
         Indexed(four, 1, std::string("\0\1\2\3", 4)),
         0,
         {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}}},
        {"8-bit, third of three palettes",
         Indexed({1, 2, 3, 4, 0xFFA0B0C0, 0xFF0D0E0F}, 3, std::string("\1\0\0\1", 4)),
         2,
         {{13, 14, 15, 255}, {160, 176, 192, 255}, {160, 176, 192, 255}, {13, 14, 15, 255}}},
        {"colour key off", Indexed(four, 1, std::string("\0\0\0\0", 4)), 0,
         std::vector<Rgba>(4, Rgba{0, 0, 0, 255})},
        {"colour key on",
         keyed,
         0,
         {{0, 0, 0, 0}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}}},
        {"colour-key array, unkeyed palette",
         keyArray,
         0,
         {{0x11, 0x22, 0x33, 255},
          {0x44, 0x55, 0x66, 255},
          {0x11, 0x22, 0x33, 255},
          {0x44, 0x55, 0x66, 255}}},
        {"colour-key array, keyed palette",
         keyArray,
         1,
         {{0, 0, 0, 0}, {0xAA, 0xBB, 0xCC, 255}, {0, 0, 0, 0}, {0xAA, 0xBB, 0xCC, 255}}},
        {"reference alpha for 0xFE",
         reference,
         0,
         {{0x10, 0x20, 0x30, 0x80},
          {0x40, 0x50, 0x60, 255},
          {0x40, 0x50, 0x60, 255},
          {0x10, 0x20, 0x30, 0x80}}},
        {"two-byte indices",
         wide,
         0,
         {{0, 0, 0, 255}, {10, 11, 12, 255}, {1, 2, 3, 255}, {0, 0, 0, 255}}},
        {"version 2 header",
         version2,
         0,
         {{0, 0, 255, 128}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}}},
        {"16-bit 5-5-5-1",
         Direct5551(2, 2, {0xFFFF, 0x7C00, 0x801F, 0x4210}),
         0,
         {{255, 255, 255, 255}, {255, 0, 0, 0}, {0, 0, 255, 255}, {131, 131, 131, 0}}},
        {"16-bit colour key takes colourless pixels", keyed5551, 0, {{0, 0, 0, 0}, {0, 0, 0, 0}}},
        {"24-bit",
         Direct888(2, 1, {0x102030, 0xFFFFFF}, false),
         0,
         {{0x10, 0x20, 0x30, 255}, {255, 255, 255, 255}}},
        {"24-bit colour key", keyed888, 0, {{0, 0, 0, 0}, {1, 2, 3, 255}}},
        {"32-bit",
         Direct888(2, 1, {0x80102030, 0x00FFFFFF}, true),
         0,
         {{0x10, 0x20, 0x30, 0x80}, {255, 255, 255, 0}}},
    };
    for (const auto& c : cases) {
        const std::string tex = BuildTex(c.spec);
        // Stops the test here if the bytes are not recognised, with the reason from the probe, as
        // the comparisons below would then say nothing useful.
        ASSERT_TRUE(IsTexture(Of(tex))) << c.what << ": " << ProbeTexture(Of(tex)).reason;
        EXPECT_EQ(CheckTexture(Of(tex)), "") << c.what;
        const DecodeResult r = DecodeTexture(Of(tex), c.palette);
        ASSERT_TRUE(r.ok) << c.what << ": " << r.reason;
        EXPECT_EQ(r.image.width * r.image.height, c.expected.size()) << c.what;
        EXPECT_EQ(Pixels(r.image), c.expected) << c.what;
    }
}

TEST(TextureSummary, NamesSizeDepthPalettesAndKey) {
    TexSpec s =
        Indexed(std::vector<std::uint32_t>(1024, 0), 4, std::string(256 * 256, '\0'), 256, 256);
    s.colourKey = true;
    EXPECT_EQ(TextureSummary(ProbeTexture(Of(BuildTex(s))).info),
              "TEX 256 x 256, 8-bit, 4 palettes, colour key");
    // Direct colour has neither palettes nor, here, a colour key, so the summary ends after the
    // depth.
    EXPECT_EQ(TextureSummary(ProbeTexture(Of(BuildTex(Direct5551(3, 1, {1, 2, 3})))).info),
              "TEX 3 x 1, 16-bit");
}

struct HostileCase {
    const char* what;
    std::string bytes;
    const char* reason; // a part of the reason given
};

// Overwrites four bytes in little-endian order. They must lie within the string: nearer the end,
// the replacement would make it longer and change the case being tested.
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    s.replace(at, 4, bytes, 4);
}

// Takes the texture by value, so the original stays intact for the next case and calls can be
// nested to change several fields.
std::string With(std::string tex, std::size_t at, std::uint32_t value) {
    Put32(tex, at, value);
    return tex;
}

TEST(DecodeTexture, HostileFieldsAreRefusedWithTheirReason) {
    // 248 bytes in all: a 236-byte header, two colours of 4 bytes and four pixels. The sizes in
    // the reasons below follow from this.
    const std::string good =
        BuildTex(Indexed({0xFF000000, 0xFFFFFFFF}, 1, std::string("\0\1\1\0", 4)));
    TexSpec keyed = Indexed({0xFF000000, 0xFFFFFFFF}, 1, std::string("\0\1\1\0", 4));
    keyed.keyArray = {1};
    const std::string withKey = BuildTex(keyed);
    // All 40,000 pixels are present, so the length checks pass and the limit of 32,768 a side is
    // what refuses it.
    std::string wideEnough = BuildTex(Indexed({0xFF000000}, 1, std::string(40000, '\0'), 40000, 1));

    // The reasons show which field each offset holds: 0x00 version, 0x30 palettes, 0x34 colours a
    // palette, 0x3C width, 0x40 height, 0x58 colours stored, 0x68 bytes a pixel, 0x7C red mask,
    // 0x90 green shift. Two cases aim at overflow: 0x40000000 colours of 4 bytes are 4,294,967,296
    // bytes, which is 0 in 32 bits, and 4,294,967,295 squared times 4 does not fit in 64 bits.
    const HostileCase cases[] = {
        {"empty", "", "shorter than a header"},
        {"version 3", With(good, 0x00, 3), "version 3 is neither 1 nor 2"},
        {"cut header", good.substr(0, 200), "shorter than a header of version 1"},
        {"version 2 of a version 1 header", With(good.substr(0, 238), 0x00, 2),
         "shorter than a header of version 2"},
        {"no pixels", With(good, 0x3C, 0), "no pixels (0 x 2)"},
        {"overflowing size", With(With(With(good, 0x3C, 0xFFFFFFFF), 0x40, 0xFFFFFFFF), 0x68, 4),
         "the pixels of 4,294,967,295 x 4,294,967,295 at 4 bytes run past the end"},
        {"absurd width", With(good, 0x3C, 0x7FFFFFFF), "run past the end of the entry (248 bytes)"},
        {"palettes past the end", With(good, 0x58, 0x40000000),
         "the palettes (4,294,967,296 bytes) run past the end"},
        {"pixels cut", good.substr(0, good.size() - 1),
         "run past the end of the entry (247 bytes)"},
        {"colour-key array cut", withKey.substr(0, withKey.size() - 1),
         "the colour-key array runs past the end"},
        {"five bytes a pixel", With(good, 0x68, 5), "5 bytes a pixel"},
        {"zero palettes, indexed", With(good, 0x30, 0), "indexed pixels without a palette"},
        {"palettes beyond the colours stored", With(good, 0x30, 2),
         "2 palettes of 2 colours need more than the 2 colours stored"},
        {"index beyond the palette", With(good, 0x34, 1),
         "pixel (1, 0) takes colour 1 of a palette of 1"},
        {"wider than a picture may be", wideEnough, "is more than 32,768 pixels a side"},
        {"mask outside the pixel", With(BuildTex(Direct5551(1, 1, {0})), 0x7C, 0x10000),
         "the red mask lies outside"},
        {"shift of 40", With(BuildTex(Direct5551(1, 1, {0})), 0x90, 40), "a green shift of 40"},
        {"direct colour in one byte", With(BuildTex(Direct5551(2, 1, {0})), 0x68, 1),
         "direct colour in 1 byte a pixel"},
    };
    for (const auto& c : cases) {
        const DecodeResult r = DecodeTexture(Of(c.bytes));
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_TRUE(r.image.rgba.empty()) << c.what;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.what << ": " << r.reason;
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(r.reason.rfind("not a valid texture: ", 0), 0u) << c.what;
        EXPECT_EQ(CheckTexture(Of(c.bytes)), r.reason) << c.what;
        // The header alone either names the same fault or asks for the pixels.
        const TextureCheck head =
            CheckTextureHeader(Of(c.bytes.substr(0, kTexProbeBytes)), c.bytes.size());
        // An index beyond its palette cannot be seen in the header. Finding no problem is
        // therefore acceptable for a damaged texture only if the caller is told to check the
        // pixels too.
        if (head.problem.empty()) {
            EXPECT_TRUE(head.needsPixels) << c.what;
        } else {
            EXPECT_EQ(head.problem, r.reason) << c.what;
        }
    }
    EXPECT_FALSE(DecodeTexture(Of(good), 1).ok) << "a second palette that is not there";
}

// Only indices that can name a colour past their palette make the pixels worth a look.
TEST(CheckTextureHeader, AsksForThePixelsOnlyWhereAnIndexCanFail) {
    std::vector<std::uint32_t> full(256, 0xFF102030);
    // The indices are 1, 2, 3 and 255, low byte first. All are valid for 256 colours, but two
    // bytes could name a higher one, so the pixels must still be asked for.
    TexSpec wide = Indexed(full, 1, std::string("\1\0\2\0\3\0\377\0", 8));
    wide.bytesPerPixel = 2;
    const struct {
        const char* what;
        std::string tex;
        bool needsPixels;
    } cases[] = {
        {"8-bit, 256 colours", BuildTex(Indexed(full, 1, std::string("\0\377\1\2", 4))), false},
        {"8-bit, 2 colours", BuildTex(Indexed({0xFF000000, 0xFFFFFFFF}, 1, std::string(4, '\1'))),
         true},
        {"16-bit indices, 256 colours", BuildTex(wide), true},
        {"direct colour", BuildTex(Direct5551(2, 1, {0, 0x7FFF})), false},
    };
    for (const auto& c : cases) {
        const TextureCheck head =
            CheckTextureHeader(Of(c.tex.substr(0, kTexProbeBytes)), c.tex.size());
        EXPECT_EQ(head.problem, "") << c.what;
        EXPECT_EQ(head.needsPixels, c.needsPixels) << c.what;
        EXPECT_EQ(CheckTexture(Of(c.tex)), "") << c.what;
    }
}

// Every prefix of a texture with every part present is refused or decoded, never read past.
TEST(DecodeTexture, EveryCutOfATextureIsSafe) {
    TexSpec s = Indexed({0xFF000000, 0xFFFFFFFF, 1, 2}, 2, std::string("\0\1\1\0", 4));
    s.keyArray = {1, 0};
    const std::string tex = BuildTex(s);
    for (std::size_t n = 0; n < tex.size(); ++n) {
        // Copies exactly n bytes. A view into the whole texture would leave the rest readable
        // behind the cut, and a memory checker would not notice a read past the end.
        const std::vector<std::uint8_t> cut(tex.begin(), tex.begin() + static_cast<long>(n));
        EXPECT_FALSE(DecodeTexture(cut).ok) << n;
    }
    EXPECT_TRUE(DecodeTexture(Of(tex), 1).ok);
}

} // namespace
