// A run that is interrupted: the temporary file of the entry in progress goes, every file
// of an entry's name is either as it was or complete, the closing line says the run was
// interrupted, and the exit status is 128 + the signal's number (130 on Windows).
#include "CliRunner.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <cstdlib>
#endif

using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
const int kSignals[] = {SIGINT}; // the console's event
#else
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

int ExpectedStatus(int signal) {
#ifdef _WIN32
    (void)signal;
    return 130;
#else
    return 128 + signal;
#endif
}

// True once anything stands in `folder` beyond the `before` entries put there.
bool Started(const fs::path& folder, std::size_t before) {
    std::error_code error;
    std::size_t n = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        ++n;
    }
    return n > before;
}

TEST(CliInterrupt, ExtractRemovesItsTemporaryFileAndSaysSo) {
    TempFolder work;
    const auto archive = WriteUniformSyntheticArchive(work / "big.lgp", 6, 48u << 20);
    for (int signal : kSignals) {
        SCOPED_TRACE(signal);
        const fs::path out = work / ("out" + std::to_string(signal));
        fs::create_directories(out);
        for (const auto& entry : archive.entries) {
            WriteBytes(out / entry.name, "old");
        }
        const CliResult r = RunCliInterrupted(
            {"extract", U8(work / "big.lgp"), U8(out)},
            [&] { return Started(out, archive.entries.size()); }, signal);
        ASSERT_EQ(r.exitCode, ExpectedStatus(signal)) << r.err;
        EXPECT_TRUE(std::regex_search(r.err, std::regex("^\\d+ of 6 files \\([\\d,]*\\ bytes\\) "
                                                        "extracted in [\\d.]+s - interrupted\\n$")))
            << r.err;
        EXPECT_EQ(FilesIn(out).size(), archive.entries.size()) << "a temporary file stayed";
        for (std::size_t i = 0; i < archive.entries.size(); ++i) {
            const std::string bytes = ReadBytes(out / archive.entries[i].name);
            if (bytes != "old") {
                EXPECT_EQ(bytes, archive.Data(i)) << archive.entries[i].name;
            }
        }
    }
}

TEST(CliInterrupt, PackLeavesThePreviousArchiveAndNoTemporaryFile) {
    TempFolder work;
    fs::create_directories(work / "in");
    for (char c = 'a'; c < 'g'; ++c) {
        WriteBytes(work / "in" / (std::string(1, c) + ".p"), Pattern(48u << 20, c));
    }
#ifdef _WIN32
    const auto writing = [&] { return Started(work.Path(), 2); };
    for (const char* route : {"named"}) {
#else
    // Natively the archive is written unnamed where the system allows, or under a
    // temporary name.
    const fs::path real = fs::canonical(work.Path());
    const auto writing = [&] { return Started(work.Path(), 2) || HoldsUnnamedFileIn(real); };
    for (const char* route : {"", "named"}) {
        if (*route != '\0') {
            ::setenv("TESSERINE_OUTPUT_ROUTE", route, 1);
        }
#endif
        for (int signal : kSignals) {
            SCOPED_TRACE(std::string(route) + " " + std::to_string(signal));
            WriteBytes(work / "packed.lgp", "old archive");
            const CliResult r = RunCliInterrupted(
                {"pack", U8(work / "in"), U8(work / "packed.lgp")}, writing, signal);
            ASSERT_EQ(r.exitCode, ExpectedStatus(signal)) << r.err;
            EXPECT_TRUE(
                std::regex_search(r.err, std::regex("^\\d+ of \\d+ files \\([\\d,]*\\ bytes\\) "
                                                    "packed in [\\d.]+s - interrupted\\n$")))
                << r.err;
            EXPECT_EQ(ReadBytes(work / "packed.lgp"), "old archive");
            EXPECT_EQ(FilesIn(work.Path()), (std::set<std::string>{"in", "packed.lgp"}));
        }
#ifndef _WIN32
        ::unsetenv("TESSERINE_OUTPUT_ROUTE");
#endif
    }
}

} // namespace
