#include "CliRunner.h"
#include "LgpWriter.h"
#include "TempFolder.h"
#include "TexWriter.h"
#include "formats/Png.h"
#include "formats/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using tesserine::testkit::CliResult;
using tesserine::testkit::FilesIn;
using tesserine::testkit::ReadBytes;
using tesserine::testkit::RunCli;
using tesserine::testkit::TempFolder;
using tesserine::testkit::U8;
using tesserine::testkit::WriteBytes;
namespace fs = std::filesystem;

namespace {

// An archive of one.tex, aero/wind_1.p and bio/wind_1.p, packed by the tool itself.
struct Work {
    TempFolder dir;
    fs::path archive = dir / "edit.lgp";
    Work() {
        fs::create_directories(dir / "in" / "aero");
        fs::create_directories(dir / "in" / "bio");
        WriteBytes(dir / "in" / "one.tex", "one");
        WriteBytes(dir / "in" / "aero" / "wind_1.p", "aero");
        WriteBytes(dir / "in" / "bio" / "wind_1.p", "bio");
        EXPECT_EQ(RunCli({"pack", U8(dir / "in"), U8(archive)}).exitCode, 0);
        fs::remove_all(dir / "in");
    }
    std::string Names() const { return RunCli({"list", "--names", U8(archive)}).out; }
};

void ExpectChanged(const CliResult& r, const char* counts) {
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_match(
        r.out, std::regex(std::string(counts) + R"( in [0-9]+(\.[0-9]{1,2})?s\n)")))
        << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(CliEdit, AddsReplacesDeletesAndRenamesEachInOneWrite) {
    Work w;
    WriteBytes(w.dir / "two.tex", "two");
    WriteBytes(w.dir / "one.tex", "one, replaced");
    ExpectChanged(RunCli({"add", U8(w.archive), U8(w.dir / "two.tex"), U8(w.dir / "one.tex")}),
                  "1 added, 1 replaced, 0 deleted, 0 renamed");
    ExpectChanged(RunCli({"add", "--folder", "ff7/x", "--as", "wind_1.p", U8(w.archive),
                          U8(w.dir / "two.tex")}),
                  "1 added, 0 replaced, 0 deleted, 0 renamed");
    EXPECT_EQ(w.Names(), "one.tex\ntwo.tex\naero/wind_1.p\nbio/wind_1.p\nff7/x/wind_1.p\n");

    ExpectChanged(RunCli({"rename", U8(w.archive), "bio/wind_1.p", "bio/wind_2.p"}),
                  "0 added, 0 replaced, 0 deleted, 1 renamed");
    ExpectChanged(RunCli({"delete", U8(w.archive), "wind_1.p", "two.tex"}),
                  "0 added, 0 replaced, 3 deleted, 0 renamed");
    EXPECT_EQ(w.Names(), "one.tex\nbio/wind_2.p\n");
    EXPECT_EQ(RunCli({"verify", U8(w.archive)}).exitCode, 0);

    const fs::path out = w.dir / "out";
    ASSERT_EQ(RunCli({"extract", U8(w.archive), U8(out)}).exitCode, 0);
    EXPECT_EQ(ReadBytes(out / "one.tex"), "one, replaced");
    EXPECT_EQ(ReadBytes(out / "bio" / "wind_2.p"), "bio");
}

TEST(CliEdit, DeleteTakesPatterns) {
    Work w;
    CliResult r = RunCli({"delete", U8(w.archive), "*.x", "wind_?.p"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(U8(w.archive) + ": '*.x': no such entry"), std::string::npos) << r.err;
    ExpectChanged(RunCli({"delete", U8(w.archive), "AERO/*", "*.TEX"}),
                  "0 added, 0 replaced, 2 deleted, 0 renamed");
    EXPECT_EQ(w.Names(), "bio/wind_1.p\n");
}

TEST(CliEdit, AFolderIsAddedOnlyWithRecursive) {
    Work w;
    fs::create_directories(w.dir / "mod" / "sub");
    WriteBytes(w.dir / "mod" / "a.p", "a");
    WriteBytes(w.dir / "mod" / "sub" / "b.p", "b");
    const std::string before = ReadBytes(w.archive);
    CliResult r = RunCli({"add", U8(w.archive), U8(w.dir / "mod")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(U8(w.dir / "mod") + ": a folder"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(ReadBytes(w.archive) == before);

    ExpectChanged(RunCli({"add", "--recursive", U8(w.archive), U8(w.dir / "mod")}),
                  "2 added, 0 replaced, 0 deleted, 0 renamed");
    EXPECT_EQ(w.Names(), "a.p\nsub/b.p\none.tex\naero/wind_1.p\nbio/wind_1.p\n");
}

TEST(CliEdit, RefusalsNameTheEntryAndLeaveTheArchive) {
    Work w;
    WriteBytes(w.dir / "x.p", "x");
    const std::string before = ReadBytes(w.archive);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::string archive = U8(w.archive), file = U8(w.dir / "x.p");
    const std::vector<Case> cases = {
        {{"rename", archive, "wind_1.p", "w.p"},
         1,
         archive + ": 'wind_1.p': the name stands for several entries; give it with its folder"},
        {{"rename", archive, "aero/wind_1.p", "ONE.TEX"},
         1,
         archive + ": 'ONE.TEX': differs only in letter case from another file ('one.tex')"},
        {{"delete", archive, "none.p"}, 1, archive + ": 'none.p': no such entry"},
        {{"add", "--as", "twenty-one-bytes1.tex", archive, file},
         1,
         archive + ": 'twenty-one-bytes1.tex': the name is longer than 20 bytes"},
        {{"add", "--as", "n.p", archive, file, file}, 2, "--as names the entry of one FILE"},
        {{"add", archive, U8(w.dir / "missing.p")},
         1,
         U8(w.dir / "missing.p") + ": cannot be read"},
        {{"delete", archive}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(ReadBytes(w.archive) == before);
    }
    EXPECT_EQ(FilesIn(w.dir.Path()), (std::set<std::string>{"edit.lgp", "x.p"}));

    ExpectChanged(RunCli({"rename", "--allow-case-twins", archive, "aero/wind_1.p", "ONE.TEX"}),
                  "0 added, 0 replaced, 0 deleted, 1 renamed");
}

TEST(CliEdit, APictureReplacesItsTextureInTheTexturesFormat) {
    Work w;
    tesserine::testkit::TexSpec tex;
    tex.colours.assign(4, 0xFF000000);
    tex.pixels.assign(4, '\0');
    WriteBytes(w.dir / "tile.tex", tesserine::testkit::BuildTex(tex));
    ExpectChanged(RunCli({"add", U8(w.archive), U8(w.dir / "tile.tex")}),
                  "1 added, 0 replaced, 0 deleted, 0 renamed");
    auto save = [](const tesserine::formats::Image& image, const fs::path& path) {
        std::string png;
        tesserine::formats::WritePng(image, [&](const void* data, std::size_t n) {
            png.append(static_cast<const char*>(data), n);
            return true;
        });
        WriteBytes(path, png);
    };
    const tesserine::formats::Image picture{
        2, 2, {9, 8, 7, 255, 1, 1, 1, 255, 9, 8, 7, 255, 0, 0, 0, 255}};
    fs::create_directory(w.dir / "pictures");
    save(picture, w.dir / "pictures" / "tile.tex.png");
    save({1, 1, {1, 2, 3, 255}}, w.dir / "one.tex.png");

    const std::string before = ReadBytes(w.archive);
    CliResult r = RunCli({"add", "--png", U8(w.archive), U8(w.dir / "one.tex.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(U8(w.dir / "one.tex.png") +
                         ": 'one.tex': the picture cannot become the texture: not a valid texture"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(ReadBytes(w.archive) == before);

    ExpectChanged(RunCli({"add", "--png", U8(w.archive), U8(w.dir / "pictures" / "tile.tex.png")}),
                  "0 added, 1 replaced, 0 deleted, 0 renamed");
    const fs::path out = w.dir / "out";
    ASSERT_EQ(RunCli({"extract", U8(w.archive), U8(out), "tile.tex"}).exitCode, 0);
    const std::string data = ReadBytes(out / "tile.tex");
    const auto decoded = tesserine::formats::DecodeTexture(
        {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    EXPECT_EQ(decoded.image.rgba, picture.rgba);
}

} // namespace
