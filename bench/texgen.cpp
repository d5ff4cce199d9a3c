// texgen OUT COUNT: an archive of COUNT 8-bit textures of 64 x 64, 128 x 128 and 256 x 256
// pixels in turn, with one to four palettes of 256 colours, for the PNG benchmark.
#include "GameArchive.h"
#include "TexWriter.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: texgen OUT COUNT\n");
        return 2;
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    std::vector<tesserine::testkit::GameEntry> entries;
    for (long i = 0; i < count; ++i) {
        const std::uint32_t side = 64u << (i % 3);
        tesserine::testkit::TexSpec s;
        s.width = s.height = side;
        s.palettes = 1 + static_cast<std::uint32_t>(i % 4);
        s.colourKey = true;
        for (std::uint32_t c = 0; c < 256 * s.palettes; ++c) {
            s.colours.push_back(0xFF000000u | ((c * 0x010305u + std::uint32_t(i)) & 0xFFFFFF));
        }
        s.pixels.resize(std::size_t(side) * side);
        // Flat regions and edges, as game textures have, rather than noise.
        for (std::uint32_t y = 0; y < side; ++y) {
            for (std::uint32_t x = 0; x < side; ++x) {
                s.pixels[y * side + x] =
                    static_cast<char>(((x / 8) * 7 + (y / 12) * 13 + (x ^ y) % 3 + i) & 0xFF);
            }
        }
        std::string name(4, 'a');
        for (long n = i, k = 3; k >= 0; --k, n /= 26) {
            name[static_cast<std::size_t>(k)] = static_cast<char>('a' + n % 26);
        }
        entries.push_back({i % 2 ? name : name + ".tex", "", tesserine::testkit::BuildTex(s)});
    }
    try {
        tesserine::testkit::BuildGameArchive(entries, false).writer.Save(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "texgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
