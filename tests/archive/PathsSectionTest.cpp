// Folders of the paths section: shown, extracted into, never a way out of the folder.
#include "archive/ArchiveSession.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <set>

using namespace tesserine::archive;
using namespace tesserine::testkit;
using tesserine::OutputFolder;
namespace fs = std::filesystem;

namespace {

const std::string kMagic = "ff7/data/battle/magic/";

LgpWriter MagicFixture(const std::vector<std::vector<LgpWriter::PathRecord>>& groups,
                       std::int64_t* dataAt = nullptr) {
    return MagicLikeArchive(groups, dataAt);
}

std::vector<std::string> Shown(const std::vector<LGPEntry>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) {
        names.push_back(ShownName(row));
    }
    return names;
}

std::set<std::string> TreeOf(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_directory()) {
            auto text = fs::relative(e.path(), root).generic_u8string();
            files.insert(std::string(text.begin(), text.end()));
        }
    }
    return files;
}

TEST(PathsSection, FoldersKeepSameNamedEntriesApart) {
    TempFolder dir;
    MagicFixture(kMagicGroups).Save(dir / "magic.lgp");
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "magic.lgp"), Status::Ok);
    EXPECT_EQ(Shown(session.Rows()),
              (std::vector<std::string>{"bio/wind_1.p", kMagic + "aero/wind_1.p",
                                        kMagic + "summon/ifrit/wind_1.p",
                                        kMagic + "tornado/wind_1.p", "fire.p", "x.tex"}));
    EXPECT_EQ(session.Rows()[0].TableIndex, 2u);

    fs::create_directory(dir / "out");
    OutputFolder out(dir / "out");
    std::vector<std::size_t> all{0, 1, 2, 3, 4, 5};
    auto plan = session.Plan(all, out);
    auto run = session.Run(plan, out);
    ASSERT_EQ(run.status, Status::Ok);
    EXPECT_EQ(run.written, 6u);
    EXPECT_EQ(TreeOf(dir / "out"),
              (std::set<std::string>{"bio/wind_1.p", kMagic + "aero/wind_1.p",
                                     kMagic + "summon/ifrit/wind_1.p", kMagic + "tornado/wind_1.p",
                                     "fire.p", "x.tex"}));
    EXPECT_EQ(ReadBytes(dir / "out" / "bio" / "wind_1.p"), Pattern(12, 'c'));
    EXPECT_EQ(ReadBytes(dir / "out" / (kMagic + "tornado") / "wind_1.p"), Pattern(14, 'e'));

    // The view's copy goes under the entry's own file name, without its folder.
    std::vector<fs::path> launched;
    EXPECT_EQ(session.View(1, dir.Path(), [&](const fs::path& p) { launched.push_back(p); }),
              Status::Ok);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], dir / "wind_1.p");
    EXPECT_EQ(ReadBytes(launched[0]), Pattern(10, 'a'));
}

TEST(PathsSection, AMissingShortOrInconsistentSectionNeverFailsTheListing) {
    struct Case {
        const char* what;
        std::vector<std::vector<LgpWriter::PathRecord>> groups;
        int cut; // bytes taken off the section's end by moving the data up
        std::set<std::string> withFolder;
    } cases[] = {
        {"whole", kMagicGroups, 0, {"aero", "ifrit", "bio", "tornado"}},
        {"no section: the data begins behind the lookup table", {}, 2, {}},
        {"cut short by the first block", kMagicGroups, 1, {}},
        {"index out of range", {{{"aero", 0}, {"far", 99}}}, 0, {"aero"}},
        {"record of an entry in no group", {{{"aero", 0}, {"fire", 3}}}, 0, {"aero"}},
        {"group number past the count", {}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        std::int64_t dataAt = 0;
        LgpWriter w = MagicFixture(c.groups, &dataAt);
        if (c.cut > 0) {
            // The section's last bytes and the first block overlap: D moves into it.
            w.Entry(1, "wind_1.p", static_cast<std::int32_t>(dataAt - c.cut), 0x0E, 1);
            w.Block(dataAt - c.cut, "wind_1.p", Pattern(10, 'a'));
        }
        w.Save(dir / "a.lgp");
        auto listed = ListArchive(dir / "a.lgp");
        EXPECT_EQ(listed.status, Status::Ok);
        ASSERT_EQ(listed.entries.size(), 6u);
        std::set<std::string> withFolder;
        for (const auto& row : listed.entries) {
            if (!row.Folder.empty()) {
                withFolder.insert(row.Folder.substr(row.Folder.rfind('/') + 1));
            }
        }
        EXPECT_EQ(withFolder, c.withFolder);
    }
}

TEST(PathsSection, HostileFoldersAreUnsafeNamesAndNothingLeavesTheFolder) {
    const char* folders[] = {"..",      "C:",   "\\\\server\\x", "/etc",      "a/../b",
                             "a//b",    "a/",   "CON",           "x/nul.txt", ". .",
                             "a/..  .", "lpt1", "a\x01",         "d:/x",      "a/b?"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(IsSafeFolder(folder));
        TempFolder dir;
        MagicFixture({{{kMagic + "aero", 0}, {folder, 1}}}).Save(dir / "a.lgp");
        fs::create_directory(dir / "out");
        auto listed = ListArchive(dir / "a.lgp");
        ASSERT_EQ(listed.status, Status::Ok);
        EXPECT_EQ(listed.entries[1].Folder, folder);
        auto run = ExtractRun(dir / "a.lgp", listed.entries, dir / "out");
        EXPECT_EQ(run.status, Status::UnsafeName);
        EXPECT_EQ(run.failedIndex, 1u);
        EXPECT_EQ(run.written, 1u);
        EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"a.lgp", "out"}));
        EXPECT_EQ(TreeOf(dir / "out"), std::set<std::string>{kMagic + "aero/wind_1.p"});
        // The view takes no folder, so its copy stays where it is asked to go.
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        EXPECT_EQ(ViewEntry(dir / "a.lgp", listed.entries[1], dir / "out", {}), Status::Ok);
        EXPECT_EQ(TreeOf(dir / "out"), std::set<std::string>{"wind_1.p"});
    }
    for (const char* folder : {"aero", "summon/ifrit", "ff7/data/battle/magic/tornado", ".x",
                               "a..b", "console", "com10", "caf\xE9"}) {
        EXPECT_TRUE(IsSafeFolder(folder)) << folder;
    }
}

TEST(PathsSection, AFolderThatIsALinkIsRefused) {
    TempFolder dir, outside;
    MagicFixture(kMagicGroups).Save(dir / "a.lgp");
    fs::create_directory(dir / "out");
    std::error_code error;
    fs::create_directory_symlink(outside.Path(), dir / "out" / "ff7", error);
    if (error) {
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    }
    ArchiveSession session;
    ASSERT_EQ(session.Open(dir / "a.lgp"), Status::Ok);
    OutputFolder out(dir / "out");
    auto run = session.Run(session.Plan({0, 1}, out), out);
    EXPECT_EQ(run.status, Status::UnsafeName);
    EXPECT_EQ(run.written, 1u); // bio/wind_1.p
    EXPECT_TRUE(fs::is_empty(outside.Path()));
}

} // namespace
