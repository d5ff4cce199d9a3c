// tesserine-cli extract with patterns and --names-from: what is picked, what is said of a
// name that picks nothing, and the exit status.
#include "CliRunner.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using tesserine::testkit::CliResult;
using tesserine::testkit::FilesIn;
using tesserine::testkit::LgpWriter;
using tesserine::testkit::MagicLikeArchive;
using tesserine::testkit::ReadBytes;
using tesserine::testkit::RunCli;
using tesserine::testkit::TempFolder;
using tesserine::testkit::U8;
using tesserine::testkit::WriteBytes;
namespace fs = std::filesystem;

namespace {

// The trailing slash matters because the expected paths are built by plain concatenation, as in
// kMagic + "aero/wind_1.p".
const std::string kMagic = "ff7/data/battle/magic/";

// Every file below `root`, "/" between parts.
std::set<std::string> TreeOf(const fs::path& root) {
    std::set<std::string> files;
    // The directory iterator throws on a root that does not exist. A missing folder therefore
    // reads the same as an empty one, and tests that care about the difference check fs::exists
    // themselves.
    if (!fs::exists(root)) {
        return files;
    }
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_directory()) {
            // Copying through iterators compiles whether generic_u8string returns std::string
            // (C++17) or std::u8string (C++20).
            auto text = fs::relative(e.path(), root).generic_u8string();
            files.insert(std::string(text.begin(), text.end()));
        }
    }
    return files;
}

// Members are initialised in declaration order, so dir must stay ahead of archive and out, which
// are built from it.
struct Work {
    TempFolder dir;
    fs::path archive = dir / "magic.lgp";
    fs::path out = dir / "out";
    Work() {
        LgpWriter w = MagicLikeArchive();
        w.Save(archive);
    }
    std::string Archive() const { return U8(archive); }
    std::string Out() const { return U8(out); }
    CliResult Extract(std::vector<std::string> names, const std::string& input = {}) {
        // Files left by an earlier call would otherwise count as output of this one, and the
        // checks that no folder was made would mean nothing.
        fs::remove_all(out);
        // The command, archive and output folder go in front, so {"*.TEX"} runs as extract,
        // archive, out, *.TEX. The vector is a by-value copy, so the caller's list stays as it
        // was.
        names.insert(names.begin(), {"extract", Archive(), Out()});
        return RunCli(names, input);
    }
    std::string NoSuch(const std::string& name) const {
        return "tesserine-cli: " + Archive() + ": '" + name + "': no such entry\n";
    }
};

TEST(CliExtractNames, PatternsPickEntriesAndANameThatPicksNothingFailsTheRest) {
    Work work;
    struct Case {
        std::vector<std::string> names;
        std::set<std::string> files;
        int exitCode;
        std::string err;
    };
    const std::string aero = kMagic + "aero/wind_1.p";
    const std::string ifrit = kMagic + "summon/ifrit/wind_1.p";
    const std::string tornado = kMagic + "tornado/wind_1.p";
    const Case cases[] = {
        {{"*.TEX"}, {"x.tex"}, 0, ""},
        {{"ff7/*"}, {aero, ifrit, tornado}, 0, ""},
        {{"*/summon/*", "FIRE.P"}, {ifrit, "fire.p"}, 0, ""},
        {{"?ire.p", "b*"}, {"fire.p", "bio/wind_1.p"}, 0, ""},
        {{"*.tex", "nothing*", "x.p"}, {"x.tex"}, 1, work.NoSuch("nothing*") + work.NoSuch("x.p")},
        // When no name picks anything, nothing is written and the folder is not made.
        {{"*.q", "Z.TEX"}, {}, 1, work.NoSuch("*.q") + work.NoSuch("Z.TEX")},
    };
    for (const Case& c : cases) {
        // Labels a failure with the case's first name, so each case needs at least one name.
        SCOPED_TRACE(c.names.front());
        CliResult r = work.Extract(c.names);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(TreeOf(work.out), c.files);
    }
    // This looks at the last case only, so the one that picks nothing must stay at the end of the
    // table.
    EXPECT_FALSE(fs::exists(work.out));
}

TEST(CliExtractNames, AnExactNameGoesBeforeThePatternItSpells) {
    TempFolder dir;
    LgpWriter w;
    // The third argument ties each entry to the Block with the same number. Byte E9 is the
    // archive's single-byte form of U+00E9.
    w.Header(3).Entry(1, "a*.tex", 100).Entry(2, "ab.tex", 200).Entry(3, "caf\xE9?.p", 300);
    w.Block(100, "", "star").Block(200, "", "ab").Block(300, "", "cafe");
    w.Save(dir / "s.lgp");
#ifndef _WIN32 // "*" and "?" cannot be in a Windows file name
    // Read as a pattern, "A*.TEX" would pick ab.tex as well; its absence below shows that the
    // exact entry won.
    CliResult r = RunCli({"extract", U8(dir / "s.lgp"), U8(dir / "out"), "A*.TEX", "CAF\u00c9?.P"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"a*.tex", "caf\u00e9?.p"}));
#endif
    CliResult a = RunCli({"extract", U8(dir / "s.lgp"), U8(dir / "o2"), "?b.*"});
    EXPECT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(FilesIn(dir / "o2"), std::set<std::string>{"ab.tex"});
}

TEST(CliExtractNames, NamesFromAFileOrStandardInput) {
    Work work;
    // UTF-8 with a byte order mark, CRLF and LF, empty lines skipped.
    const std::string list = "\xEF\xBB\xBF"
                             "fire.p\r\n\r\nbio/*\n*.TEX\r\n";
    WriteBytes(work.dir / "names.txt", list);
    CliResult r = work.Extract({"--names-from", U8(work.dir / "names.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(TreeOf(work.out), (std::set<std::string>{"fire.p", "bio/wind_1.p", "x.tex"}));
    EXPECT_EQ(ReadBytes(work.out / "x.tex").size(), 15u);

    // With NAME operands too; a line that picks nothing is named as written.
    r = work.Extract({"--names-from", "-", "x.tex"}, "fire.p\nno\xC3\xA9.p\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, work.NoSuch("no\u00e9.p"));
    // Both the name from standard input and the operand are still extracted, although the run
    // exits with 1.
    EXPECT_EQ(TreeOf(work.out), (std::set<std::string>{"fire.p", "x.tex"}));

    // A list of no names extracts nothing rather than everything.
    WriteBytes(work.dir / "empty.txt", "\r\n\n");
    r = work.Extract({"--names-from", U8(work.dir / "empty.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tesserine-cli: '" + U8(work.dir / "empty.txt") + "': no names in it\n");
    EXPECT_FALSE(fs::exists(work.out));

    r = work.Extract({"--names-from", U8(work.dir / "missing.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tesserine-cli: '" + U8(work.dir / "missing.txt") +
                         "': cannot read: No such file or directory\n");
    EXPECT_FALSE(fs::exists(work.out));
}

TEST(CliExtractNames, NonAsciiNamesInAListMatchLetterCaseAside) {
    TempFolder dir;
    LgpWriter w;
    // Byte 9A is U+0161 in Windows-1252 but a control character in Latin-1, so this entry tells
    // the two encodings apart.
    w.Header(2).Entry(1, "\xC9t\xE9.tex", 100).Entry(2, "\x9A.p", 200);
    w.Block(100, "", "summer").Block(200, "", "s");
    w.Save(dir / "n.lgp");
    WriteBytes(dir / "names.txt", "\xC3\xA9T\xC3\x89.TEX\n\xC5\xA0.P\n"); // éTÉ.TEX, Š.P
    CliResult r = RunCli(
        {"extract", U8(dir / "n.lgp"), U8(dir / "out"), "--names-from", U8(dir / "names.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The written names keep the archive's letter case, not the list's: "Š.P" yields U+0161
    // followed by ".p".
    EXPECT_EQ(FilesIn(dir / "out"), (std::set<std::string>{"\u00c9t\u00e9.tex", "\u0161.p"}));
}

} // namespace
