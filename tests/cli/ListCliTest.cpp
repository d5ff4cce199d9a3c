// tesserine-cli list through the built program.
#include "CliFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

using namespace tesserine::testkit;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

TEST(CliList, ShowsTheRowsSortedByNameInTheWindowsTexts) {
    // The table of this archive holds B, C, A, so the sorted rows show that list orders them
    // itself.
    Work work(ExampleArchive(kB, kA));
    CliResult r = RunCli({"list", work.Archive()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    // An end is the start plus the size: 2,000 + 5,000 = 7,000 and 97 + 10 = 107. An empty entry
    // shows a blank size here, whereas TSV writes 0.
    EXPECT_EQ(r.out, "Name   Size (bytes)  Start Position  End Position\n"
                     "A.TEX         5,000           2,000         7,000\n"
                     "B.TEX            10              97           107\n"
                     "C.TEX                         1,000         1,000\n"
                     "3 files are contained in three.lgp\n");
}

TEST(CliList, TsvGivesPlainNumbers) {
    Work work(ExampleArchive(kB, kA));
    // The option is accepted before and after the archive, with the same result.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"list", "--tsv", work.Archive()}, {"list", work.Archive(), "--tsv"}}) {
        CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "Name\tSize (bytes)\tStart Position\tEnd Position\n"
                         "A.TEX\t5000\t2000\t7000\n"
                         "B.TEX\t10\t97\t107\n"
                         "C.TEX\t0\t1000\t1000\n");
    }
}

TEST(CliList, ControlBytesInNamesAreEscaped) {
    LgpWriter w;
    // The name holds an escape byte, a bell and a line feed. Printed raw, they could drive the
    // terminal, and the line feed would split the row in two; each must come out as \x and two hex
    // digits.
    w.Header(1).Entry(1, "X\x1b]0;pwn\x07\n.TEX", 100).Block(100, "X", "abc");
    Work work(w);
    CliResult r = RunCli({"list", "--tsv", work.Archive()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Name\tSize (bytes)\tStart Position\tEnd Position\n"
                     "X\\x1B]0;pwn\\x07\\x0A.TEX\t3\t100\t103\n");
}

TEST(CliList, AnArchiveThatCannotBeReadFailsWithExitOne) {
    TempFolder dir;
    const fs::path missing = dir / "missing.lgp";
    const fs::path truncated = dir / "short.lgp"; // says 5 entries, holds one
    LgpWriter w;
    w.Header(5).Entry(1, "A.TEX", 16).Resize(41);
    w.Save(truncated);
    // The reason for the truncated archive is left open: only the program's name and the path are
    // fixed for it.
    for (const auto& [path, message] : std::vector<std::pair<fs::path, std::string>>{
             {missing, U8(missing) + ": cannot open: No such file or directory\n"},
             {dir.Path(), U8(dir.Path()) + ": cannot open: Is a directory\n"},
             {truncated, U8(truncated) + ": "}}) {
        SCOPED_TRACE(U8(path));
        // "--names" is no command: it marks the run of list with that option, which the lines
        // below put together.
        for (const char* command : {"list", "extract", "--names"}) {
            const std::string name = command;
            std::vector<std::string> args{name == "--names" ? "list" : command, U8(path)};
            if (name == "extract") {
                // The folder to extract into is the one that holds the archives, so the check at
                // the end sees any file written by mistake.
                args.push_back(U8(dir.Path()));
            } else if (name == "--names") {
                // Goes behind the command's name and before the path.
                args.insert(args.begin() + 1, "--names");
            }
            CliResult r = RunCli(args);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            // rfind with position 0 tests whether the text starts with the message.
            EXPECT_EQ(r.err.rfind("tesserine-cli: " + message, 0), 0u) << r.err;
        }
    }
    EXPECT_EQ(FilesIn(dir.Path()), std::set<std::string>{"short.lgp"});
}

TEST(CliList, JsonGivesEveryRowWithItsTableIndex) {
    TempFolder dir;
    Sample().writer.Save(dir / "a.lgp");
    auto r = RunCli({"list", "--json", U8(dir / "a.lgp")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const json listed = json::parse(r.out);
    // An ASSERT, because the row at index 2 is read next and must exist.
    ASSERT_EQ(listed["entries"].size(), 3u);
    const json& row = listed["entries"][2];
    EXPECT_EQ(row["name"], "wind_1.p");
    // An entry without a folder has an empty string here, not a missing key.
    EXPECT_EQ(row["folder"], "");
    EXPECT_EQ(row["size"], 1);
    EXPECT_EQ(row["index"], 2);
    // The start depends on how the sample is laid out, so only its distance to the end is checked:
    // 1 byte.
    EXPECT_EQ(row["end"].get<std::int64_t>(), row["start"].get<std::int64_t>() + 1);
    EXPECT_EQ(RunCli({"list", "--json", "--tsv", U8(dir / "a.lgp")}).exitCode, 2);
}

} // namespace
