/*
 * Writes decoded textures as PNG, reads them back with stb_image, an independent decoder, and
 * expects identical pixels. Encode gathers the writer's output in memory and ReadBack turns it
 * into RGBA again. The stb_image function bodies are compiled into this source, so a second source
 * of the same program defining STB_IMAGE_IMPLEMENTATION would clash at link time.
 */
#include "TexWriter.h"
#include "formats/Png.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tesserine::formats;
using tesserine::testkit::BuildTex;
using tesserine::testkit::Direct888;

namespace {

Bytes Of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The sink may be called with several pieces, so it appends; returning true tells the writer to go
// on.
std::vector<std::uint8_t> Encode(const Image& image) {
    std::vector<std::uint8_t> png;
    EXPECT_TRUE(WritePng(image, [&](const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        png.insert(png.end(), p, p + n);
        return true;
    }));
    return png;
}

// The PNG read back with stb_image, as RGBA; empty when it does not read.
std::vector<std::uint8_t> ReadBack(const std::vector<std::uint8_t>& png, int& w, int& h) {
    int channels = 0;
    // The final 4 asks for RGBA whatever the file stores, which matches the layout of Image::rgba.
    // The pointer's deleter frees the pixels on both ways out.
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4),
        stbi_image_free);
    if (!pixels) {
        return {};
    }
    return {pixels.get(), pixels.get() + std::size_t(w) * h * 4};
}

TEST(WritePng, DecodesBackToTheSamePixels) {
    tesserine::testkit::TexSpec indexed;
    indexed.width = 33;
    indexed.height = 7;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Every third entry keeps its own top byte and the others get 0xFF: entry 3 is 0x03090F15,
        // entry 1 is 0xFF030507.
        indexed.colours.push_back((i * 0x01030507u) | (i % 3 == 0 ? 0 : 0xFF000000u));
    }
    // 37 is odd, so the 231 pixels use 231 different palette indexes.
    for (std::uint32_t i = 0; i < 33 * 7; ++i) {
        indexed.pixels += static_cast<char>((i * 37) & 0xFF);
    }
    indexed.colourKey = true;
    std::vector<std::uint32_t> direct;
    for (std::uint32_t i = 0; i < 64 * 3; ++i) {
        direct.push_back(i * 0x00112233u);
    }
    // Noise the compressor cannot shrink, over many rows.
    std::vector<std::uint32_t> noise;
    for (std::uint32_t i = 0, x = 1; i < 300 * 200; ++i) {
        // Unsigned arithmetic wraps, and the fixed seed gives the same noise on each run. The
        // shift drops the low bits, which repeat soonest in such a generator.
        x = x * 1664525u + 1013904223u;
        noise.push_back(x >> 8);
    }
    for (const std::string& tex : {BuildTex(indexed), BuildTex(Direct888(64, 3, direct, false)),
                                   BuildTex(Direct888(300, 200, noise, true))}) {
        const DecodeResult decoded = DecodeTexture(Of(tex));
        ASSERT_TRUE(decoded.ok) << decoded.reason;
        int w = 0, h = 0;
        // Compared with the decoded image, not with the lists above, so the check is on the PNG
        // step alone.
        const std::vector<std::uint8_t> back = ReadBack(Encode(decoded.image), w, h);
        EXPECT_EQ(std::uint32_t(w), decoded.image.width);
        EXPECT_EQ(std::uint32_t(h), decoded.image.height);
        EXPECT_EQ(back, decoded.image.rgba);
    }
}

// The first image is valid, so its failure comes from the sink; the second is empty and must be
// refused although the sink accepts everything.
TEST(WritePng, AFailingSinkFailsTheWrite) {
    Image image{1, 1, {1, 2, 3, 4}};
    EXPECT_FALSE(WritePng(image, [](const void*, std::size_t) { return false; }));
    EXPECT_FALSE(WritePng(Image{}, [](const void*, std::size_t) { return true; }));
}

} // namespace
