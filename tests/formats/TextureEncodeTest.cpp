/*
 * Checks that a picture can be put into an existing texture's own format and read back unchanged,
 * or is refused with an exact reason. A helper builds the texture bytes, another builds the
 * picture, and the round trip encodes the picture like the texture, decodes the result and hands
 * the image back for comparison. The texture serves as the template: its size, palette capacity
 * and colour key decide what fits. The PNG test follows the same path, starting from compressed
 * bytes gathered in memory.
 */
#include "TexWriter.h"
#include "formats/Png.h"
#include "formats/TextureEncode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tesserine::formats;
using tesserine::testkit::BuildTex;
using tesserine::testkit::Direct5551;
using tesserine::testkit::Direct888;
using tesserine::testkit::TexSpec;

namespace {

Bytes Of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A picture of `width` x `height` from 0xAARRGGBB colours, rows top down.
Image Picture(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& argb) {
    Image image{width, height, {}};
    // Splits the colour into the byte order R, G, B, A: 0x80FFFFFF becomes 255, 255, 255, 128.
    for (std::uint32_t c : argb) {
        image.rgba.insert(image.rgba.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8),
                                             std::uint8_t(c), std::uint8_t(c >> 24)});
    }
    return image;
}

// An 8-bit texture of one palette of `colours` colours, every pixel colour 0.
std::string Indexed(std::uint32_t width, std::uint32_t height, std::size_t colours,
                    bool keyed = false) {
    TexSpec s;
    s.width = width;
    s.height = height;
    // The palette starts out black throughout, so a picture's colours can come back only if the
    // encoder rewrites the palette as well as the indices.
    s.colours.assign(colours, 0xFF000000);
    s.colourKey = keyed;
    s.pixels.assign(std::size_t(width) * height, '\0');
    return BuildTex(s);
}

// Encoded in the texture's format and decoded again.
Image RoundTrip(const std::string& texture, const Image& picture) {
    // EXPECT is used because ASSERT cannot leave a function that returns a value. The encoded size
    // must equal the texture's, so a palette with unused entries keeps its full length.
    const EncodeResult encoded = EncodeLike(Of(texture), picture);
    EXPECT_TRUE(encoded.ok) << encoded.reason;
    EXPECT_EQ(encoded.data.size(), texture.size());
    const DecodeResult decoded = DecodeTexture(encoded.data);
    EXPECT_TRUE(decoded.ok) << decoded.reason;
    return decoded.image;
}

TEST(EncodeLike, PicturesComeBackFromTheTexturesTheyBecome) {
    // Four pixels but three distinct colours, as 0xFF102030 occurs twice, which is why the palette
    // of 3 below is enough.
    const Image four = Picture(2, 2, {0xFF102030, 0x80FFFFFF, 0xFF102030, 0xFF000000});
    EXPECT_EQ(RoundTrip(Indexed(2, 2, 256), four).rgba, four.rgba);
    EXPECT_EQ(RoundTrip(Indexed(2, 2, 3), four).rgba, four.rgba); // exactly as many colours
    EXPECT_EQ(RoundTrip(BuildTex(Direct888(2, 2, {0, 0, 0, 0}, true)), four).rgba, four.rgba);
    // 5 bits a channel and 1 of alpha hold these exactly.
    const Image coarse = Picture(2, 1, {0xFFFF0000, 0x00000000});
    EXPECT_EQ(RoundTrip(BuildTex(Direct5551(2, 1, {0, 0})), coarse).rgba, coarse.rgba);
}

TEST(EncodeLike, AColourKeyGivesColourZeroToTheTransparentPixels) {
    // The two transparent pixels differ in colour but share index 0, leaving the other of the two
    // entries for 0xFFAABBCC. The white of the third pixel is lost: it comes back as 0.
    const Image picture = Picture(3, 1, {0x00000000, 0xFFAABBCC, 0x00FFFFFF});
    const Image back = RoundTrip(Indexed(3, 1, 2, true), picture);
    EXPECT_EQ(back.rgba, Picture(3, 1, {0, 0xFFAABBCC, 0}).rgba);
}

TEST(EncodeLike, RefusesWhatTheTexturesFormatCannotHold) {
    // Without a colour key, transparent colours still count separately: 1, 2 and 3 have alpha 0,
    // yet with 0xFF000004 they make four colours, one too many for a palette of 3.
    const Image four = Picture(2, 2, {1, 2, 3, 0xFF000004});
    EXPECT_EQ(EncodeLike(Of(Indexed(2, 2, 3)), four).reason,
              "the picture has more than 3 colours, which a palette of this texture cannot hold");
    // The palette has room for 512 colours, but one index byte a pixel can name just 256, so the
    // smaller limit must appear in the reason.
    TexSpec big;
    big.width = 300;
    big.height = 1;
    big.colours.assign(512, 0xFF000000);
    big.pixels.assign(300, '\0');
    std::vector<std::uint32_t> many(300);
    for (std::uint32_t i = 0; i < 300; ++i) {
        many[i] = 0xFF000000 | i;
    }
    EXPECT_EQ(EncodeLike(Of(BuildTex(big)), Picture(300, 1, many)).reason,
              "the picture has more than 256 colours, which a palette of this texture cannot "
              "hold");
    EXPECT_EQ(EncodeLike(Of(Indexed(2, 2, 4)), Picture(2, 1, {1, 2})).reason,
              "the picture is 2 x 1, the texture 2 x 2");
    TexSpec two;
    two.palettes = 2;
    two.colours.assign(8, 0xFF000000);
    two.pixels.assign(4, '\0');
    EXPECT_EQ(EncodeLike(Of(BuildTex(two)), four).reason,
              "the texture has 2 palettes, which one picture cannot give");
    EXPECT_FALSE(EncodeLike(Of(std::string("not a texture")), four).ok);
}

TEST(ReadPng, ReadsWhatWritePngWrote) {
    // The first five colours have alpha 0 and a blue value, so this also shows that the colour
    // under full transparency survives the PNG.
    const Image picture = Picture(3, 2, {1, 2, 3, 4, 5, 0xFF000006});
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(WritePng(picture, [&](const void* data, std::size_t n) {
        png.insert(png.end(), static_cast<const std::uint8_t*>(data),
                   static_cast<const std::uint8_t*>(data) + n);
        return true;
    }));
    const PictureResult read = ReadPng(png);
    ASSERT_TRUE(read.ok) << read.reason;
    EXPECT_EQ(read.image.width, 3u);
    EXPECT_EQ(read.image.rgba, picture.rgba);
    EXPECT_EQ(ReadPng(Of("GIF89a")).reason, "not a PNG picture");

    // Its size is compared with the texture's before it is decoded.
    EXPECT_EQ(EncodePngLike(Of(Indexed(2, 2, 256)), png).reason,
              "the picture is 3 x 2, the texture 2 x 2");
    const EncodeResult encoded = EncodePngLike(Of(Indexed(3, 2, 256)), png);
    ASSERT_TRUE(encoded.ok) << encoded.reason;
    EXPECT_EQ(DecodeTexture(encoded.data).image.rgba, picture.rgba);
}

} // namespace
