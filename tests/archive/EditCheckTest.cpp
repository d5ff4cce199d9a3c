#include "archive/EditCheck.h"
#include "archive/Layout.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tesserine::archive;
using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

// A plan of three entries laid out as pack lays them, and the bytes of its archive.
packplan::Plan ThreePlanned(std::string& bytes) {
    packplan::Plan plan;
    for (const char* name : {"aaaa.tex", "bbbb.tex", "cccc.tex"}) {
        packplan::Item item;
        item.name = name;
        item.relative = name;
        item.slot = layout::LookupSlot(name);
        item.size = 3000 + std::int64_t(plan.items.size()) * 10;
        plan.items.push_back(item);
    }
    EXPECT_EQ(packplan::Lay(plan).status, PackStatus::Ok);
    bytes = plan.head;
    for (const auto& item : plan.items) {
        std::string header(layout::kBlockHeaderSize, '\0');
        item.name.copy(header.data(), item.name.size());
        for (int b = 0; b < 4; ++b) {
            header[layout::kNameSize + b] = static_cast<char>(item.size >> (8 * b));
        }
        bytes += header + std::string(static_cast<std::size_t>(item.size), 'd');
    }
    bytes += layout::kTerminator;
    return plan;
}

void Save(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace

// The check stands between a written archive and the original's name: every wrong byte it
// is meant to see, in the table, a block header or the end, fails it.
TEST(EditCheck, PassesTheWrittenArchiveAndFailsEachWrongWrite) {
    TempFolder dir;
    std::string good;
    const packplan::Plan plan = ThreePlanned(good);
    Save(dir / "good.lgp", good);
    EXPECT_TRUE(editcheck::Passes(dir / "good.lgp", plan));

    const auto second = static_cast<std::size_t>(plan.items[1].offset);
    struct Case {
        const char* what;
        std::size_t at; // the byte changed; npos: the file cut by one byte
    };
    const Case cases[] = {
        {"a name in the table", std::size_t(layout::kHeaderSize) + 1},
        {"an offset in the table", std::size_t(layout::kHeaderSize + layout::kEntrySize) + 20},
        {"the lookup table", plan.head.size() - 5},
        {"a block header's length", second + std::size_t(layout::kNameSize)},
        {"the terminator", good.size() - 1},
        {"the end", std::string::npos},
    };
    for (const auto& c : cases) {
        std::string bad = good;
        if (c.at == std::string::npos) {
            bad.pop_back();
        } else {
            bad[c.at] = static_cast<char>(bad[c.at] ^ 0x5a);
        }
        Save(dir / "bad.lgp", bad);
        EXPECT_FALSE(editcheck::Passes(dir / "bad.lgp", plan)) << c.what;
    }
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
