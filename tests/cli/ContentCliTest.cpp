// extract --png, cat and info: textures, text and other data told by their content.
#include "CliRunner.h"
#include "GameArchive.h"
#include "TempFolder.h"
#include "TexWriter.h"

#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <set>

using tesserine::testkit::BuildGameArchive;
using tesserine::testkit::BuildTex;
using tesserine::testkit::CliResult;
using tesserine::testkit::FilesIn;
using tesserine::testkit::ReadBytes;
using tesserine::testkit::RunCli;
using tesserine::testkit::TempFolder;
using tesserine::testkit::TexSpec;
using tesserine::testkit::U8;
namespace fs = std::filesystem;

namespace {

// Two palettes of two colours, 2 x 1 pixels: 0, 1.
std::string TwoPalettes() {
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
std::string BadIndex() {
    TexSpec s;
    s.width = 2;
    s.height = 1;
    s.colours = {0xFF000000};
    s.pixels = std::string("\0\7", 2);
    return BuildTex(s);
}

const std::string kText = "first\nsecond\nthird";
const std::string kData = std::string("\x00\x01\x02", 3) + std::string(4997, 'z');

struct Work {
    TempFolder dir;
    fs::path archive = dir / "content.lgp";
    fs::path out = dir / "out";
    Work() {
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
std::vector<std::uint8_t> PngPixels(const std::string& png, int& w, int& h) {
    int channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> p(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                              static_cast<int>(png.size()), &w, &h, &channels, 4),
        stbi_image_free);
    return p ? std::vector<std::uint8_t>(p.get(), p.get() + std::size_t(w) * h * 4)
             : std::vector<std::uint8_t>();
}

const std::vector<std::uint8_t> kFirstPalette = {0, 0, 0, 0, 0x40, 0x50, 0x60, 255};
const std::vector<std::uint8_t> kSecondPalette = {0, 0, 0, 0, 0xD0, 0xE0, 0xF0, 255};

TEST(CliExtractPng, TexturesBecomePngAndTheRestStaysAsItIs) {
    Work work;
    CliResult r = RunCli({"extract", "--png", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"aaaa.tex.png", "rtaa.png", "rtaa (2).png",
                                                        "aero", "bad.tex", "readme.txt", "blob"}));
    EXPECT_TRUE(fs::exists(work.out / "aero" / "wind_1.t00.png"));
    for (const fs::path& file :
         {work.out / "aaaa.tex.png", work.out / "rtaa.png", work.out / "aero" / "wind_1.t00.png"}) {
        int w = 0, h = 0;
        EXPECT_EQ(PngPixels(ReadBytes(file), w, h), kFirstPalette) << U8(file);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
    }
    // The archive's own rtaa.png came later in the table and gave way.
    EXPECT_EQ(ReadBytes(work.out / "rtaa (2).png"), "not a picture");
    EXPECT_EQ(ReadBytes(work.out / "bad.tex"), BadIndex());
    EXPECT_EQ(ReadBytes(work.out / "readme.txt"), kText);
    EXPECT_EQ(ReadBytes(work.out / "blob"), kData);
    EXPECT_THAT(r.err, testing::HasSubstr("'bad.tex': not a valid texture: pixel (1, 0) takes "
                                          "colour 7 of a palette of 1 - written as it is\n"));
    EXPECT_THAT(r.err, testing::HasSubstr("rtaa.png written as rtaa (2).png."));
    EXPECT_THAT(r.out, testing::StartsWith("7 files ("));
    EXPECT_THAT(r.out, testing::HasSubstr(" bytes) extracted in "));
}

TEST(CliExtractPng, AllPalettesAddsNumberedPictures) {
    Work work;
    CliResult r = RunCli(
        {"extract", "--png", "--all-palettes", work.Archive(), work.Out(), "aaaa.tex", "blob"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"aaaa.tex.png", "aaaa.tex.2.png", "blob"}));
    int w = 0, h = 0;
    EXPECT_EQ(PngPixels(ReadBytes(work.out / "aaaa.tex.png"), w, h), kFirstPalette);
    EXPECT_EQ(PngPixels(ReadBytes(work.out / "aaaa.tex.2.png"), w, h), kSecondPalette);
    EXPECT_THAT(r.out, testing::StartsWith("3 files ("));

    fs::remove_all(work.out);
    CliResult alone = RunCli({"extract", "--all-palettes", work.Archive(), work.Out(), "rtaa"});
    EXPECT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"rtaa.png", "rtaa.2.png"}));
}

// Full palettes of 256 colours, as the game's textures have: the plan tells them by their
// header alone, and every palette's picture comes out exact.
TEST(CliExtractPng, FullPalettesComeOutPixelForPixel) {
    TempFolder dir;
    TexSpec s;
    s.width = 40;
    s.height = 30;
    s.palettes = 2;
    for (std::uint32_t c = 0; c < 512; ++c) {
        s.colours.push_back(0xFF000000u | (c * 0x00030507u));
    }
    for (std::uint32_t i = 0; i < s.width * s.height; ++i) {
        s.pixels += static_cast<char>((i / 7 + i % 5 * 31) & 0xFF);
    }
    BuildGameArchive({{"full.tex", "", BuildTex(s)}}).writer.Save(dir / "full.lgp");
    CliResult r =
        RunCli({"extract", "--all-palettes", U8(dir / "full.lgp"), U8(dir / "out"), "full.tex"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"full.tex.png", "full.tex.2.png"}));
    for (std::uint32_t k = 0; k < 2; ++k) {
        std::vector<std::uint8_t> expected;
        for (char index : s.pixels) {
            const std::uint32_t c = s.colours[k * 256 + static_cast<std::uint8_t>(index)];
            expected.insert(expected.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8),
                                             std::uint8_t(c), std::uint8_t(c >> 24)});
        }
        int w = 0, h = 0;
        const fs::path png = dir / "out" / (k == 0 ? "full.tex.png" : "full.tex.2.png");
        EXPECT_EQ(PngPixels(ReadBytes(png), w, h), expected) << k;
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 30);
    }
}

TEST(CliCat, WritesTheBytesOrTheFirstPaletteAsPng) {
    Work work;
    CliResult data = RunCli({"cat", work.Archive(), "blob"});
    EXPECT_EQ(data.exitCode, 0) << data.err;
    EXPECT_EQ(data.out, kData);
    EXPECT_EQ(RunCli({"cat", work.Archive(), "aero/wind_1.t00"}).out, TwoPalettes());

    CliResult png = RunCli({"cat", "--png", work.Archive(), "wind_1.t00"});
    EXPECT_EQ(png.exitCode, 0) << png.err;
    int w = 0, h = 0;
    EXPECT_EQ(PngPixels(png.out, w, h), kFirstPalette);

    CliResult text = RunCli({"cat", "--png", work.Archive(), "readme.txt"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out, "");
    EXPECT_THAT(text.err, testing::HasSubstr("'readme.txt': not a valid texture: "));

    CliResult missing = RunCli({"cat", work.Archive(), "nothing"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_THAT(missing.err, testing::HasSubstr("'nothing': no such entry"));
}

#ifndef _WIN32
TEST(CliCat, RefusesATerminalUnlessForced) {
    Work work;
    CliResult refused = tesserine::testkit::RunCliInTerminal({"cat", work.Archive(), "blob"}, 80);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.out, testing::HasSubstr("standard output is a terminal"));
    CliResult forced =
        tesserine::testkit::RunCliInTerminal({"cat", "--force", work.Archive(), "readme.txt"}, 80);
    EXPECT_EQ(forced.exitCode, 0);
    EXPECT_THAT(forced.out, testing::HasSubstr("second"));
}
#endif

TEST(CliInfo, SaysWhatEachEntryHolds) {
    Work work;
    CliResult r =
        RunCli({"info", work.Archive(), "aaaa.tex", "bad.tex", "readme.txt", "blob", "nothing"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "aaaa.tex: TEX 2 x 1, 8-bit, 2 palettes, colour key\n"
                     "bad.tex: TEX 2 x 1, 8-bit, 1 palette - not a valid texture: pixel (1, 0) "
                     "takes colour 7 of a palette of 1\n"
                     "readme.txt: text, 3 lines\n"
                     "blob: data, 5,000 bytes\n");
    EXPECT_THAT(r.err, testing::HasSubstr("'nothing': no such entry"));

    CliResult json = RunCli({"info", "--json", work.Archive(), "wind_1.t00", "readme.txt", "blob"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const auto doc = nlohmann::json::parse(json.out);
    const auto& e = doc.at("entries");
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].at("kind"), "texture");
    EXPECT_EQ(e[0].at("folder"), "aero");
    EXPECT_EQ(e[0].at("width"), 2);
    EXPECT_EQ(e[0].at("palettes"), 2);
    EXPECT_EQ(e[0].at("colourKey"), true);
    EXPECT_EQ(e[1].at("kind"), "text");
    EXPECT_EQ(e[1].at("lines"), 3);
    EXPECT_EQ(e[2].at("kind"), "data");
    EXPECT_EQ(e[2].at("size"), 5000);
    EXPECT_EQ(e[2].at("description"), "data, 5,000 bytes");
}

} // namespace
