// tesserine-cli find: matches across archives and folder trees, their forms and exit statuses.
#include "CliRunner.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using tesserine::testkit::CliResult;
using tesserine::testkit::ExampleArchive;
using tesserine::testkit::LgpWriter;
using tesserine::testkit::MagicLikeArchive;
using tesserine::testkit::Pattern;
using tesserine::testkit::RunCli;
using tesserine::testkit::TempFolder;
using tesserine::testkit::U8;
using tesserine::testkit::WriteBytes;
namespace fs = std::filesystem;

namespace {

// The slash at the end lets a test append a file's path. JSON gives a folder without a closing
// slash, so there the tests append the folder's last part instead, as in kMagic + "summon/ifrit".
const std::string kMagic = "ff7/data/battle/magic/";

// root/a.lgp (B.TEX, C.TEX, A.TEX), root/sub/MAGIC.LGP (the magic.lgp fixture),
// root/sub/deep/z.Lgp (names outside ASCII, one holding "*"), and files that are no archives.
struct Tree {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // paths below are built from it.
    TempFolder dir;
    fs::path root = dir / "root";
    fs::path a = root / "a.lgp";
    fs::path magic = root / "sub" / "MAGIC.LGP";
    fs::path z = root / "sub" / "deep" / "z.Lgp";
    Tree() {
        fs::create_directories(root / "sub" / "deep");
        ExampleArchive(Pattern(10, 'b'), Pattern(5000, 'a')).Save(a);
        MagicLikeArchive().Save(magic);
        LgpWriter w;
        // The letters outside ASCII are stored as the single bytes 0xC9 and 0x8C; the tests expect
        // them back as U+00C9 and U+0152 in UTF-8. The positions 500, 200, 300 and 400 are not
        // ascending, so the expected output can tell table order from the order of the blocks in
        // the file.
        w.Header(4).Entry(1, "CAF\xC9.TEX", 500).Entry(2, "\x8Cuvre.p", 200);
        w.Entry(3, "a*.tex", 300).Entry(4, "AB.TEX", 400);
        // The length of the last argument is the size that find reports: "cafe" gives 4 bytes and
        // "oeuvre" 6. The middle argument stays empty, while the tests expect the names given to
        // Entry.
        w.Block(500, "", "cafe").Block(200, "", "oeuvre").Block(300, "", "star");
        w.Block(400, "", "ab");
        w.Save(z);
        WriteBytes(root / "sub" / "notes.txt", "not an archive");
        // The bare name "lgp" has no dot and so no extension. If find took this file for an
        // archive, reading it would fail and the searches of the whole tree would no longer end
        // with 0.
        WriteBytes(root / "sub" / "lgp", "not one either");
    }
};

std::string Line(const fs::path& archive, const std::string& rest) {
    return U8(archive) + ": " + rest + "\n";
}

TEST(CliFind, MatchesInArchiveThenTableOrderWithTheExitStatusOfGrep) {
    Tree t;
    // The extensions .lgp, .LGP and .Lgp all count, and sub/MAGIC.LGP comes before the deeper
    // sub/deep/z.Lgp. Within a.lgp the order B, C, A is that of the table, not of the names.
    CliResult r = RunCli({"find", "*.tex", U8(t.root)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Line(t.a, "B.TEX (10 bytes)") + Line(t.a, "C.TEX (0 bytes)") +
                         Line(t.a, "A.TEX (5,000 bytes)") + Line(t.magic, "x.tex (15 bytes)") +
                         Line(t.z, "CAF\u00c9.TEX (4 bytes)") + Line(t.z, "a*.tex (4 bytes)") +
                         Line(t.z, "AB.TEX (2 bytes)"));

    // With or without the folder, letters as Windows compares them.
    r = RunCli({"find", "WIND_1.P", U8(t.magic)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, Line(t.magic, kMagic + "aero/wind_1.p (10 bytes)") +
                         Line(t.magic, kMagic + "summon/ifrit/wind_1.p (11 bytes)") +
                         Line(t.magic, "bio/wind_1.p (12 bytes)") +
                         Line(t.magic, kMagic + "tornado/wind_1.p (14 bytes)"));
    // A star also spans slashes: the first one covers "ff7/data/battle/magic" and the last one
    // "ifrit/wind_1.p".
    r = RunCli({"find", "*/SUMMON/*", U8(t.root)});
    EXPECT_EQ(r.out, Line(t.magic, kMagic + "summon/ifrit/wind_1.p (11 bytes)"));
    r = RunCli({"find", "bio/wind_1.p", U8(t.magic), U8(t.a)}); // the PATHs' order
    EXPECT_EQ(r.out, Line(t.magic, "bio/wind_1.p (12 bytes)"));

    // No match without any trouble is status 1, and both streams stay empty, so a script can rely
    // on the status alone.
    r = RunCli({"find", "nothing*", U8(t.root), U8(t.a)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    // A missing PATH is trouble, but the others are still searched.
    r = RunCli({"find", "A.TEX", U8(t.dir / "missing"), U8(t.a)});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, Line(t.a, "A.TEX (5,000 bytes)"));
    EXPECT_EQ(r.err, "tesserine-cli: " + U8(t.dir / "missing") + ": No such file or directory\n");

    // A single operand is taken as the pattern, which leaves no PATH to search.
    r = RunCli({"find", "A.TEX"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, testing::HasSubstr("PATH is required"));
}

TEST(CliFind, AnUnreadableArchiveIsNamedAndTheSearchGoesOn) {
    Tree t;
    const fs::path broken = t.root / "sub" / "broken.lgp";
    LgpWriter w = ExampleArchive(Pattern(10, 'b'), Pattern(5000, 'a'));
    // The table survives the cut, since A.TEX's block starts at 2,000. The archive therefore fails
    // while the entries' sizes are read, not while it is being recognised.
    w.Resize(1500); // A.TEX's length field lies beyond the end
    w.Save(broken);
    fs::create_directory(t.root / "sub" / "folder.lgp"); // a folder, searched as one
    ExampleArchive().Save(t.root / "sub" / "folder.lgp" / "inner.lgp");
    CliResult r = RunCli({"find", "a.tex", U8(t.root)});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, Line(t.a, "A.TEX (5,000 bytes)") +
                         Line(t.root / "sub" / "folder.lgp" / "inner.lgp", "A.TEX (5,000 bytes)"));
    // The whole of stderr is compared, so the readable archives in the tree must add nothing to
    // it.
    EXPECT_EQ(r.err, "tesserine-cli: " + U8(broken) +
                         ": a read failed or ran past the end of the archive\n");

    // Nothing matched and an archive failed: trouble still wins.
    r = RunCli({"find", "nothing", U8(broken)});
    // The pattern names no entry of this archive, so the failure does not depend on the damaged
    // entry being asked for.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
}

TEST(CliFind, TsvAndJsonCarryTheArchiveBesideTheListColumns) {
    Tree t;
    CliResult r = RunCli({"find", "--tsv", "*uvre.p", U8(t.root)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Sizes and positions are plain numbers here, and the end is exclusive: 200 + 6 = 206.
    EXPECT_EQ(r.out, "Archive\tName\tSize (bytes)\tStart Position\tEnd Position\n" + U8(t.z) +
                         "\t\u0152uvre.p\t6\t200\t206\n");
    r = RunCli({"find", "--tsv", "none", U8(t.a)});
    EXPECT_EQ(r.exitCode, 1);
    // The header line is printed even without rows, so a reader of the table finds its columns in
    // either case.
    EXPECT_EQ(r.out, "Archive\tName\tSize (bytes)\tStart Position\tEnd Position\n");

    r = RunCli({"find", "--json", "wind_1.p", U8(t.magic), U8(t.root)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    ASSERT_TRUE(doc.is_array());
    // Four matches come from the PATH that names the archive and four from the walk of the tree.
    // Repeats are not merged, so doc[1] belongs to the first group and doc[7] closes the second.
    ASSERT_EQ(doc.size(), 8u); // MAGIC.LGP named and found in the tree
    const auto& second = doc[1];
    EXPECT_EQ(second["archive"], U8(t.magic));
    EXPECT_EQ(second["name"], "wind_1.p");
    EXPECT_EQ(second["folder"], kMagic + "summon/ifrit");
    EXPECT_EQ(second["size"], 11);
    EXPECT_EQ(second["end"].get<int>() - second["start"].get<int>(), 11);
    // The index counts from 0 in the table of the archive, not in the result.
    EXPECT_EQ(second["index"], 1);
    // Seven keys: the six checked above and "start". A key added to the output has to be counted
    // here.
    EXPECT_EQ(second.size(), 7u);
    EXPECT_EQ(doc[7]["folder"], kMagic + "tornado");
    r = RunCli({"find", "--json", "none", U8(t.a)});
    EXPECT_EQ(r.exitCode, 1);
    // Even without a match the output is a valid JSON document.
    EXPECT_EQ(r.out, "[]\n");
    r = RunCli({"find", "--json", "--tsv", "A.TEX", U8(t.a)});
    EXPECT_EQ(r.exitCode, 2);
}

TEST(CliFind, NamesOutsideAsciiAndExactNamesBeforePatterns) {
    Tree t;
    struct Case {
        const char* pattern;
        std::string out;
    };
    // Case is ignored beyond ASCII too, so U+0153 finds U+0152. The question mark stands for one
    // whole letter, although U+0152 takes two bytes in UTF-8. Whether a pattern is an exact name
    // is decided for each archive by itself: "a*.tex" works as a pattern in a.lgp and as a name in
    // z.Lgp.
    const Case cases[] = {
        {"caf\u00e9.tex", Line(t.z, "CAF\u00c9.TEX (4 bytes)")},
        {"*\u00c9*", Line(t.z, "CAF\u00c9.TEX (4 bytes)")},
        {"\u0153UVRE.P", Line(t.z, "\u0152uvre.p (6 bytes)")},
        {"?uvre.p", Line(t.z, "\u0152uvre.p (6 bytes)")},
        // z.Lgp holds an entry of that Name: that one, not AB.TEX; a.lgp holds none.
        {"a*.tex", Line(t.a, "A.TEX (5,000 bytes)") + Line(t.z, "a*.tex (4 bytes)")},
        {"A*.TEX", Line(t.a, "A.TEX (5,000 bytes)") + Line(t.z, "a*.tex (4 bytes)")},
        {"ab*", Line(t.z, "AB.TEX (2 bytes)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        CliResult r = RunCli({"find", c.pattern, U8(t.a), U8(t.z)});
        // One matching archive is enough for status 0; in several cases a.lgp contributes nothing.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

} // namespace
