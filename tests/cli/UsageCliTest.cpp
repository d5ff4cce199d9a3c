// The command line as a whole: usage, help, version, the end of options.
#include "CliFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <set>
#include <string>
#include <system_error>

using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

TEST(CliUsage, BadUsageExitsWithTwoAndPrintsUsage) {
    Work work(ExampleArchive(kB, kA));
    // Covers no arguments at all, a misspelt command, too few and too many operands, an option
    // nobody knows, and --tsv given to a command that does not take it.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"lsit", work.Archive()},
        {"list"},
        {"list", work.Archive(), work.Archive()},
        {"list", "--csv", work.Archive()},
        {"extract", work.Archive()},
        {"extract", "--tsv", work.Archive(), work.Out()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, testing::HasSubstr("usage: tesserine-cli"));
    }
    // Bad usage must be found before anything is extracted, although one case names a real archive
    // and a real folder.
    EXPECT_TRUE(FilesIn(work.out).empty());
}

TEST(CliUsage, VersionAndHelpGoToStdoutWithExitZero) {
    // Built from the version macros, so a new version needs no change here.
    const std::string version = "Tesserine " + std::to_string(TESSERINE_VERSION_MAJOR) + "." +
                                std::to_string(TESSERINE_VERSION_MINOR) + " Build " +
                                std::to_string(TESSERINE_VERSION_PATCH) + "\n";
    CliResult r = RunCli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, version);
    EXPECT_EQ(r.err, "");

    // "help list" must give the same usage as "list --help". In the last case FOLDER is missing,
    // yet the request for help wins over that error.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--help"}, "usage: tesserine-cli [OPTIONS] COMMAND\n"},
        {{"-h"}, "usage: tesserine-cli [OPTIONS] COMMAND\n"},
        {{"help"}, "usage: tesserine-cli [OPTIONS] COMMAND\n"},
        {{"list", "--help"}, "usage: tesserine-cli list [OPTIONS] ARCHIVE\n"},
        {{"help", "list"}, "usage: tesserine-cli list [OPTIONS] ARCHIVE\n"},
        {{"extract", "-h"}, "usage: tesserine-cli extract [OPTIONS] ARCHIVE FOLDER [NAME...]\n"},
        {{"extract", "a.lgp", "--help"},
         "usage: tesserine-cli extract [OPTIONS] ARCHIVE FOLDER [NAME...]\n"},
    };
    for (const auto& [args, usage] : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_THAT(r.out, testing::HasSubstr(usage));
        EXPECT_THAT(r.out, testing::HasSubstr(
                               "Exit status, unless the command says otherwise: 0 on success"));
    }
    // The program's help names every command.
    r = RunCli({"--help"});
    // The line break and the two spaces tie each name to the start of a row in the list of
    // commands, so a mention in running text does not count.
    for (const char* command :
         {"\n  list ", "\n  extract ", "\n  verify ", "\n  diff ", "\n  pack "}) {
        EXPECT_THAT(r.out, testing::HasSubstr(command));
    }
}

TEST(CliUsage, ProblemsAreNamedInQuotesBeforeTheCommandsUsage) {
    Work work(ExampleArchive(kB, kA));
    CliResult r = RunCli({"lsit", work.Archive()});
    EXPECT_EQ(r.exitCode, 2);
    // A command that is not known has no usage of its own, so the program's is shown.
    EXPECT_EQ(r.err, "tesserine-cli: unknown command 'lsit'\n"
                     "usage: tesserine-cli [OPTIONS] COMMAND\n"
                     "Run 'tesserine-cli --help' for more.\n");
    r = RunCli({"extract", "--tsv", work.Archive(), work.Out()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, testing::HasSubstr("--tsv"));
    // Once the command is known, its own usage and help are pointed to. The parser's wording of
    // the problem is left open except for the option's name.
    EXPECT_THAT(r.err,
                testing::EndsWith("usage: tesserine-cli extract [OPTIONS] ARCHIVE FOLDER "
                                  "[NAME...]\nRun 'tesserine-cli extract --help' for more.\n"));
}

TEST(CliUsage, OperandsAfterTheEndOfOptionsMayLookLikeOptions) {
    LgpWriter w;
    // Both entries point to position 100 and share one block, so two files come out of a single
    // piece of data.
    w.Header(2).Entry(1, "-X", 100).Entry(2, "--help", 100).Block(100, "-X", "abc");
    Work work(w);
    // After "--" even "--help" is the name of an entry: the run extracts it and prints no help.
    CliResult r = RunCli({"extract", work.Archive(), work.Out(), "--", "-X", "--help"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(FilesIn(work.out), (std::set<std::string>{"--help", "-X"}));
    r = RunCli({"list", "--", "--tsv"});
    // Status 1, not 2: "--tsv" is taken as the path of an archive that is not there, which is no
    // error of usage.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tesserine-cli: --tsv: cannot open: No such file or directory\n");
    r = RunCli({"list", work.Archive(), "--", "-b"}); // one operand too many, named as given
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_THAT(r.err, testing::StartsWith("tesserine-cli: The following argument was not "
                                           "expected: -b\n"));
}

TEST(CliUsage, AnUnknownOptionIsNamedAsOne) {
    // The last case places an option of extract before the command, where only the program's own
    // options are known, so it is refused as well.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-V"}, "'-V'"},
        {{"--verison"}, "'--verison'"},
        {{"extract", "--frob", "a.lgp", "out"}, "'--frob'"},
        {{"--keep-going", "extract", "a.lgp", "out"}, "'--keep-going'"},
    };
    for (const auto& [args, name] : cases) {
        SCOPED_TRACE(args.front());
        const auto r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2);
        // The usage must follow straight after the first line, with no other message between them.
        EXPECT_EQ(r.err.rfind("tesserine-cli: unknown option " + name + "\nusage: ", 0), 0u)
            << r.err;
    }
}

TEST(CliUsage, HelpTextsFitEightyColumnsAndShowNoParserNotes) {
    // The empty string stands for the program's own help, which is asked for without a command.
    for (const char* command : {"", "list", "extract", "verify", "diff", "pack", "cat", "info"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args;
        if (*command != '\0') {
            args.push_back(command);
        }
        args.push_back("--help");
        const auto r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0);
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            // size() counts bytes, which equals the columns as long as the help is plain ASCII; a
            // letter outside it would count more than once.
            EXPECT_LE(line.size(), 80u) << line;
            // Words that CLI11 adds to its help by default: notes on options that exclude or need
            // others, required ones, and the type of a value. The match is case-sensitive, so
            // "needs" in a sentence is allowed.
            for (const char* note : {"Excludes", "Needs", "REQUIRED", "TEXT"}) {
                EXPECT_EQ(line.find(note), std::string::npos) << line;
            }
        }
    }
    const auto r = RunCli({"extract", "--help"});
    // Spaces are part of the check: they fix the indent and the column in which the descriptions
    // begin.
    EXPECT_NE(r.out.find("  NAME ...          an entry to extract"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  -n,--skip-existing"), std::string::npos) << r.out;
}

} // namespace
