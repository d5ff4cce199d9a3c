// The archives below a folder, and the search that reads several at a time but hands them
// on in order.
#include "archive/Find.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <system_error>

using namespace tesserine::archive;
using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

TEST(ArchivesIn, LgpFilesInAnyLetterCaseInNameOrderWithoutFollowingLinkedFolders) {
    TempFolder dir;
    fs::create_directories(dir / "b" / "c.lgp");
    for (const char* name :
         {"b/x.LGP", "b/c.lgp/in.Lgp", "a.lgp", "z.lgp.bak", "lgp", ".lgp", "b/notes.txt"}) {
        WriteBytes(dir / name, "");
    }
    std::error_code ec;
    fs::create_directory_symlink(dir.Path(), dir / "b" / "loop", ec); // refused on some systems
    const ArchiveWalk walk = ArchivesIn(dir.Path());
    EXPECT_TRUE(walk.problems.empty());
    const std::vector<fs::path> expected = {dir / ".lgp", dir / "a.lgp",
                                            dir / "b" / "c.lgp" / "in.Lgp", dir / "b" / "x.LGP"};
    EXPECT_EQ(walk.archives, expected);

    const ArchiveWalk missing = ArchivesIn(dir / "missing");
    EXPECT_TRUE(missing.archives.empty());
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_EQ(missing.problems[0].first, dir / "missing");
}

TEST(FindInArchives, ReadsSideBySideButHandsOnInOrderAndStopsWhenAsked) {
    TempFolder dir;
    std::vector<fs::path> archives;
    for (int i = 0; i < 40; ++i) {
        LgpWriter w;
        // Archive i holds i + 1 entries named "e.tex" (every third one broken).
        w.Header(i + 1);
        for (int k = 1; k <= i + 1; ++k) {
            w.Entry(k, "e.tex", 2000 + 100 * k);
            w.Block(2000 + 100 * k, "", "x");
        }
        if (i % 3 == 2) {
            w.Resize(2000 + 100 * (i + 1) + 10); // the last entry's length is cut off
        }
        archives.push_back(dir / std::string("a").append(std::to_string(i)).append(".lgp"));
        w.Save(archives.back());
    }
    const std::vector<NamePattern> patterns = {NamePattern("E.TEX")};
    for (unsigned threads : {1u, 4u, 0u}) {
        SCOPED_TRACE(threads);
        std::vector<std::size_t> order;
        FindInArchives(
            archives, patterns,
            [&](std::size_t i, ListResult& found) {
                order.push_back(i);
                if (i % 3 == 2) {
                    EXPECT_EQ(found.status, Status::ReadFailed);
                    EXPECT_TRUE(found.entries.empty());
                } else {
                    EXPECT_EQ(found.status, Status::Ok);
                    EXPECT_EQ(found.entries.size(), i + 1);
                    EXPECT_EQ(found.entries.back().TableIndex, i);
                }
                return true;
            },
            threads);
        std::vector<std::size_t> all(archives.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i] = i;
        }
        EXPECT_EQ(order, all);

        std::size_t calls = 0;
        FindInArchives(
            archives, patterns, [&](std::size_t, ListResult&) { return ++calls < 5; }, threads);
        EXPECT_EQ(calls, 5u);
    }
}

} // namespace
