/*
 * Checks how PrepareFolder reports its outcome: an empty string means that the folder is there,
 * anything else is a message that begins with the path. The tests work in temporary folders of
 * their own.
 */
#include "cli/Folder.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using tesserine::testkit::U8;
namespace fs = std::filesystem;
using tesserine::cli::PrepareFolder;
using tesserine::testkit::TempFolder;
using tesserine::testkit::WriteBytes;

namespace {

TEST(PrepareFolder, MakesAMissingFolderWithItsParentsAndTakesAnExistingOne) {
    TempFolder dir;
    const fs::path deep = dir / "a" / "b" / "c";
    EXPECT_EQ(PrepareFolder(deep), "");
    EXPECT_TRUE(fs::is_directory(deep));
    // A second call on the same path must succeed as well, so callers need not check first whether
    // the folder exists.
    EXPECT_EQ(PrepareFolder(deep), "");
    EXPECT_EQ(PrepareFolder(dir.Path()), "");
}

TEST(PrepareFolder, AFileInTheWayIsAnErrorWithTheSystemsReason) {
    TempFolder dir;
    const fs::path file = dir / "file";
    WriteBytes(file, "x");
    EXPECT_EQ(PrepareFolder(file), U8(file) + ": is not a folder");
    const std::string below = PrepareFolder(file / "sub");
    EXPECT_THAT(below, testing::StartsWith(U8(file / "sub") + ": cannot create the folder: "));
#ifndef _WIN32
    // The exact reason is compared only off Windows, where the system words it differently.
    EXPECT_EQ(below, U8(file / "sub") + ": cannot create the folder: Not a directory");
#endif
    EXPECT_EQ(tesserine::testkit::ReadBytes(file), "x");
}

} // namespace
