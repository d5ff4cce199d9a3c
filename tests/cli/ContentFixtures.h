// An archive of textures, text and other data for the suites of extract --png, cat and
// info, and a reader of the PNGs they write.
#pragma once

#include "GameArchive.h"
#include "TempFolder.h"
#include "TexWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tesserine::testkit {

// Two palettes of two colours, 2 x 1 pixels: 0, 1.
inline std::string TwoPalettes() {
    TexSpec s;
    s.width = 2;
    s.height = 1;
    s.palettes = 2;
    s.colours = {0xFF102030, 0xFF405060, 0xFFA0B0C0, 0xFFD0E0F0};
    s.pixels = std::string("\0\1", 2);
    s.colourKey = true;
    return BuildTex(s);
}

// A texture whose second pixel takes a colour its palette lacks.
inline std::string BadIndex() {
    TexSpec s;
    s.width = 2;
    s.height = 1;
    s.colours = {0xFF000000};
    s.pixels = std::string("\0\7", 2);
    return BuildTex(s);
}

inline const std::string kText = "first\nsecond\nthird";
inline const std::string kData = std::string("\x00\x01\x02", 3) + std::string(4997, 'z');

struct ContentWork {
    TempFolder dir;
    std::filesystem::path archive = dir / "content.lgp";
    std::filesystem::path out = dir / "out";
    ContentWork() {
        BuildGameArchive({{"aaaa.tex", "", TwoPalettes()},
                          {"rtaa", "", TwoPalettes()},
                          {"wind_1.t00", "aero", TwoPalettes()},
                          {"rtaa.png", "", "not a picture"},
                          {"bad.tex", "", BadIndex()},
                          {"readme.txt", "", kText},
                          {"blob", "", kData}})
            .writer.Save(archive);
    }
    std::string Archive() const { return U8(archive); }
    std::string Out() const { return U8(out); }
};

// The PNG's pixels as RGBA; empty when it is no PNG.
std::vector<std::uint8_t> PngPixels(const std::string& png, int& w, int& h);

inline const std::vector<std::uint8_t> kFirstPalette = {0, 0, 0, 0, 0x40, 0x50, 0x60, 255};
inline const std::vector<std::uint8_t> kSecondPalette = {0, 0, 0, 0, 0xD0, 0xE0, 0xF0, 255};

} // namespace tesserine::testkit
