// Decoding a 512 x 512 8-bit texture of 256 colours into RGBA, and writing that picture as PNG.
#include "TexWriter.h"
#include "formats/Png.h"
#include "formats/Texture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using tesserine::formats::Bytes;

// Flat regions and edges, as a game texture has, rather than noise.
std::string Texture512() {
    tesserine::testkit::TexSpec s;
    s.width = 512;
    s.height = 512;
    s.palettes = 1;
    s.colourKey = true;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // For i = 2 this gives 0xFF02060A. From i = 254 on the product reaches into the top byte,
        // but the OR leaves that at 0xFF.
        s.colours.push_back(0xFF000000u | (i * 0x010305u));
    }
    s.pixels.resize(512 * 512);
    for (std::uint32_t y = 0; y < 512; ++y) {
        for (std::uint32_t x = 0; x < 512; ++x) {
            // Blocks 16 wide and 24 high get a base index, and the XOR adds 0 to 2 within them. At
            // x = 40, y = 50 it is 14 + 26 + 2 = 42; sums above 255 wrap round to stay within the
            // 256 colours.
            s.pixels[y * 512 + x] =
                static_cast<char>(((x / 16) * 7 + (y / 24) * 13 + (x ^ y) % 3) & 0xFF);
        }
    }
    return tesserine::testkit::BuildTex(s);
}

void BM_Decode512(benchmark::State& state) {
    const std::string tex = Texture512();
    const Bytes bytes(reinterpret_cast<const std::uint8_t*>(tex.data()), tex.size());
    for (auto _ : state) {
        auto decoded = tesserine::formats::DecodeTexture(bytes);
        benchmark::DoNotOptimize(decoded.image.rgba.data());
    }
    // Counts one byte of palette index per pixel, not the four of the RGBA result.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 512 * 512);
}
BENCHMARK(BM_Decode512)->Unit(benchmark::kMicrosecond);

void BM_Png512(benchmark::State& state) {
    const std::string tex = Texture512();
    const auto decoded = tesserine::formats::DecodeTexture(
        Bytes(reinterpret_cast<const std::uint8_t*>(tex.data()), tex.size()));
    std::size_t size = 0;
    for (auto _ : state) {
        // Reset in each iteration, so that png_bytes is the size of one picture and not a sum.
        size = 0;
        // The sink only counts the bytes, so no file is written within the time.
        tesserine::formats::WritePng(decoded.image, [&](const void*, std::size_t n) {
            size += n;
            return true;
        });
    }
    state.counters["png_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Png512)->Unit(benchmark::kMillisecond);

} // namespace
