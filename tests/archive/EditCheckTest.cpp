#include "archive/EditCheck.h"
#include "archive/Layout.h"

#include "PlannedArchive.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tesserine::archive;
using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

// A plan of three entries laid out as pack lays them, and the bytes of its archive.
packplan::Plan ThreePlanned(std::string& bytes) {
    packplan::Plan plan = testplan::Planned({"aaaa.tex", "bbbb.tex", "cccc.tex"});
    EXPECT_EQ(packplan::Lay(plan).status, PackStatus::Ok);
    bytes = testplan::WrittenAsPlanned(plan);
    return plan;
}

} // namespace

// The check stands between a written archive and the original's name: every wrong byte it
// is meant to see, in the table, a block header or the end, fails it.
TEST(EditCheck, PassesTheWrittenArchiveAndFailsEachWrongWrite) {
    TempFolder dir;
    std::string good;
    const packplan::Plan plan = ThreePlanned(good);
    WriteBytes(dir / "good.lgp", good);
    EXPECT_TRUE(editcheck::Passes(dir / "good.lgp", plan));

    const auto second = static_cast<std::size_t>(plan.items[1].offset);
    testplan::ExpectEachDamageFails(
        dir.Path(), good,
        {
            {"a name in the table", std::size_t(layout::kHeaderSize) + 1},
            {"an offset in the table", std::size_t(layout::kHeaderSize + layout::kEntrySize) + 20},
            {"the lookup table", plan.head.size() - 5},
            {"a block header's length", second + std::size_t(layout::kNameSize)},
            {"the terminator", good.size() - 1},
            {"the end", std::string::npos},
        },
        [&](const fs::path& bad) { return editcheck::Passes(bad, plan); });
}

// Headers read back while the archive is still being written are read only once written,
// and a wrong one among them fails the check as one read at the end does.
TEST(EditCheck, HeadersReadBackDuringTheWriteAreCheckedAsTheOthers) {
    TempFolder dir;
    std::string good;
    const packplan::Plan plan = ThreePlanned(good);
    const auto second = static_cast<std::size_t>(plan.items[1].offset);
    for (const bool wrong : {false, true}) {
        std::string bytes = good;
        if (wrong) {
            bytes[second + layout::kNameSize] ^= 0x5a;
        }
        const fs::path path = dir / "written.lgp";
        std::ofstream out(path, std::ios::binary);
        editcheck::EarlyReadBack early(path, plan);
        out.write(bytes.data(), std::streamsize(second + 10)); // the second header cut short
        out.flush();
        early.Written(std::int64_t(second + 10));
        out.write(bytes.data() + second + 10, std::streamsize(bytes.size() - second - 10));
        out.close();
        early.Written(std::int64_t(bytes.size()));
        const EarlyBlockHeaders& read = early.Finish();
        ASSERT_EQ(read.bytes.size(), plan.items.size());
        EXPECT_EQ(std::string(read.bytes[1].begin(), read.bytes[1].end()),
                  bytes.substr(second, layout::kBlockHeaderSize));
        EXPECT_EQ(editcheck::Passes(path, plan, &read), !wrong);
    }
}
