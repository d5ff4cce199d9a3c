/*
 * Builds small archives byte by byte, changes them through ArchiveEdit and reads the result back
 * with its own parser, so a mistake shared by the writing and the reading code under test would
 * still show. GameLike turns a list of Spec into archive bytes, and Work puts them in a temporary
 * folder and remembers them for comparison. A test then queues changes on an ArchiveEdit, calls
 * Apply, and checks the returned status before it parses the file with ReadBack. ReadBack asserts
 * the table, lookup and path rules while it parses, so constructing one is itself a check. Refused
 * or failed edits are instead compared with the remembered bytes.
 */
#include "archive/Edit.h"
#include "archive/Layout.h"
#include "archive/Verify.h"

#include "formats/Png.h"
#include "formats/Texture.h"

#include "HostTools.h"
#include "LgpWriter.h"
#include "TempFolder.h"
#include "TexWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace tesserine::archive;
using namespace tesserine::testkit;
using tesserine::testkit::TexSpec;
namespace fs = std::filesystem;

namespace {

// The length is given because the text begins with two zero bytes: built from the literal alone,
// the view would end at the first of them and be empty. 2 zeros and 10 letters make the 12 bytes
// that stand in front of the entry count.
constexpr std::string_view kCreator("\0\0SQUARESOFT", 12);

// One entry to lay out. An empty folder means the entry gets no path record and group number 0.
// The flag comes last with a default, so most lists can leave it out.
struct Spec {
    std::string name, folder, data;
    std::uint8_t flag = 14;
};

// Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. The casts to unsigned char matter,
// since a plain char of 0x80 or more may be negative and would fill the upper bits when widened.
// Nothing checks that at + 1 lies within the string.
std::uint32_t U16(const std::string& b, std::size_t at) {
    return std::uint32_t(static_cast<unsigned char>(b[at])) |
           std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8;
}
std::int32_t I32(const std::string& b, std::size_t at) {
    return Int32At(reinterpret_cast<const unsigned char*>(b.data() + at));
}

// An archive as the game lays one out, byte by byte: `specs` in table order (each slot's
// entries together), its lookup table, one group of the paths section per name held with a
// folder, the blocks one behind the other, the closing text.
std::string GameLike(const std::vector<Spec>& specs, std::string_view first12 = kCreator) {
    const int n = static_cast<int>(specs.size());
    LgpWriter w;
    w.Header(n, first12);
    std::vector<std::vector<LgpWriter::PathRecord>> groups;
    std::map<std::string, std::size_t> groupOf;
    // Group numbers as the table stores them: 0 for an entry without a folder, otherwise the place
    // in groups plus 1.
    std::vector<std::int16_t> group(specs.size(), 0);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        if (specs[i].folder.empty()) {
            continue;
        }
        // The emplace adds a group only for a name not seen before; otherwise it returns the group
        // that is there. In kMagic the three wind_1.p entries share group 1 and the two zap.p
        // entries share group 2, while fire.p and x.tex keep 0.
        auto [at, added] = groupOf.emplace(specs[i].name, groups.size());
        if (added) {
            groups.emplace_back();
        }
        // The record holds the entry's table index counted from 0, whereas the group number and
        // the lookup table count from 1.
        groups[at->second].push_back({specs[i].folder, static_cast<std::uint16_t>(i)});
        group[i] = static_cast<std::int16_t>(at->second + 1);
    }
    std::int64_t at = 0;
    // Once the paths section is written, at is where the first block goes, so this has to come
    // before the loop that hands out offsets.
    w.Paths(LgpWriter::PathsOffset(n), groups, &at);
    std::map<int, std::pair<int, int>> slots; // first (1-based), count
    for (int k = 0; k < n; ++k) {
        const Spec& s = specs[static_cast<std::size_t>(k)];
        w.Entry(k + 1, s.name, static_cast<std::int32_t>(at), s.flag, group[std::size_t(k)]);
        w.Block(at, s.name, s.data);
        // A block is 24 bytes of head, 20 for the name and 4 for the length, followed by the data.
        // 100 bytes of data therefore move the next block 124 bytes on.
        at += 24 + static_cast<std::int64_t>(s.data.size());
        auto& slot = slots[layout::LookupSlot(s.name)];
        // Only the first entry met in a slot sets where the run begins; later ones just raise the
        // count. If entries 2, 3 and 4 are alone in their slot, it ends up as first 2, count 3.
        // That describes the table only when the slot's entries are adjacent.
        slot.first = slot.second++ == 0 ? k + 1 : slot.first;
    }
    for (const auto& [slot, run] : slots) {
        // The lookup table starts where entry n + 1 would stand, directly behind the last table
        // entry, with 4 bytes for each slot. Slots that hold no entry are not written here.
        const std::int64_t entry = LgpWriter::EntryOffset(n + 1) + 4 * slot;
        // Values above 32767 turn negative in the cast but keep their 16 bits: 40000 is passed as
        // -25536, and U16 reads the same two bytes back as 40000.
        w.Int16(entry, static_cast<std::int16_t>(run.first));
        w.Int16(entry + 2, static_cast<std::int16_t>(run.second));
    }
    w.Bytes(at, "FINAL FANTASY7");
    return w.Contents();
}

// An archive read back byte by byte, independent of the core.
struct ReadBack {
    struct Entry {
        std::string name, folder, data;
        std::uint32_t group = 0;
        int flag = 0;
        // Compares name, folder, data, group and flag. The block's offset is not kept in Entry, so
        // an entry whose block was merely moved still counts as equal, while a changed group
        // number does not.
        bool operator==(const Entry&) const = default;
    };
    std::string bytes;
    std::vector<Entry> entries;
    std::vector<std::vector<std::pair<std::string, std::uint32_t>>> groups;

    // Parses in file order, because the later parts are checked against the entries gathered
    // first. The checks are EXPECT and not ASSERT, since ASSERT returns from the function and
    // cannot be used in a constructor.
    explicit ReadBack(const fs::path& file) : bytes(ReadBytes(file)) {
        const auto n = static_cast<std::size_t>(I32(bytes, 12));
        std::map<int, std::pair<std::uint32_t, std::uint32_t>> slots;
        for (std::size_t i = 0; i < n; ++i) {
            // The head is 16 bytes, 12 of creator text and 4 for the count. Each table entry takes
            // 27: name 20, offset 4, flag 1, group 2. Entry 2, counted from 0, thus begins at byte
            // 70.
            const std::size_t at = 16 + 27 * i;
            Entry e;
            // Going through c_str() cuts the name at its first zero byte. A name that fills all 20
            // bytes is fine too, as substr makes a string with its own terminator.
            e.name = bytes.substr(at, 20).c_str();
            const auto offset = static_cast<std::size_t>(I32(bytes, at + 20));
            e.flag = static_cast<unsigned char>(bytes[at + 24]);
            e.group = U16(bytes, at + 25);
            // The length is taken from the block's own head, at offset + 20, and not from where
            // the next block begins, so gaps and shared blocks are read correctly.
            e.data = bytes.substr(offset + 24, static_cast<std::size_t>(I32(bytes, offset + 20)));
            auto& slot = slots[layout::LookupSlot(e.name)];
            slot.first = slot.second++ == 0 ? std::uint32_t(i + 1) : slot.first;
            entries.push_back(e);
        }
        // The lookup table names each slot's run, and the runs are contiguous.
        std::size_t at = 16 + 27 * n;
        for (int s = 0; s < 900; ++s, at += 4) {
            // A slot without entries must hold 0 and 0. The expected runs were counted from the
            // table itself, so a stale first or count in the file shows up here.
            const auto want = slots.count(s) ? slots[s] : std::pair<std::uint32_t, std::uint32_t>();
            EXPECT_EQ(std::make_pair(U16(bytes, at), U16(bytes, at + 2)), want) << "slot " << s;
            // Walks the run as a reader of the lookup table would. Had the slot's entries been
            // split, an entry of another slot would turn up inside the run.
            for (std::uint32_t k = want.first; k < want.first + want.second; ++k) {
                EXPECT_EQ(layout::LookupSlot(entries[k - 1].name), s) << entries[k - 1].name;
            }
        }
        groups.resize(U16(bytes, at));
        at += 2;
        for (std::size_t g = 1; g <= groups.size(); ++g) {
            const std::size_t records = U16(bytes, at);
            at += 2;
            // A path record is 130 bytes: the folder in 128, then the entry's index from 0 in 2.
            // The entry at that index must carry this group's number, so both directions of the
            // link are checked. An index beyond the table makes at() throw.
            for (std::size_t r = 0; r < records; ++r, at += 130) {
                const auto index = U16(bytes, at + 128);
                auto& e = entries.at(index);
                EXPECT_EQ(e.group, g) << e.name;
                e.folder = bytes.substr(at, 128).c_str();
                groups[g - 1].emplace_back(e.folder, index);
            }
        }
        EXPECT_EQ(bytes.substr(bytes.size() - 14), "FINAL FANTASY7");
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : entries) {
            names.push_back(e.folder.empty() ? e.name : e.folder + "/" + e.name);
        }
        return names;
    }
};

// Stricter than testing for errors alone: warnings fail as well. The first finding is printed, as
// the sum by itself would not say what is wrong.
void ExpectClean(const fs::path& archive) {
    const auto verified = VerifyArchive(archive);
    EXPECT_EQ(verified.errors + verified.warnings, 0u)
        << (verified.findings.empty() ? "" : verified.findings[0].text);
}

// The order of the members matters: archive is a path inside dir, so dir has to be constructed
// before it. The bytes are kept in original, so that a test can show that not one of them changed.
struct Work {
    TempFolder dir;
    fs::path archive = dir / "test.lgp";
    std::string original;
    explicit Work(const std::vector<Spec>& specs, std::string_view first12 = kCreator)
        : original(GameLike(specs, first12)) {
        WriteBytes(archive, original);
    }
    fs::path File(const std::string& name, std::string_view data) const {
        WriteBytes(dir / name, data);
        return dir / name;
    }
    // The archive as it was, and nothing beside it but the files the test made.
    void ExpectUnchanged(const std::set<std::string>& others = {}) const {
        // EXPECT_TRUE on the comparison keeps a failure from printing two whole binary files.
        EXPECT_TRUE(ReadBytes(archive) == original);
        std::set<std::string> files = others;
        files.insert("test.lgp");
        // Comparing the whole listing also catches a temporary file left beside the archive.
        EXPECT_EQ(FilesIn(dir.Path()), files);
    }
};

const std::vector<Spec> kSmall = {
    {"aa1.tex", "", Pattern(100, '1')},
    {"aa3.tex", "", Pattern(300, '3')},
    {"bb.p", "", Pattern(50, 'b')},
    {"zz.p", "", Pattern(70, 'z')},
};

// Also with the files given when the edit is made, as the command line gives them: under
// Windows they open on workers until the write takes them.
TEST(ArchiveEdit, AnAddJoinsItsSlotsRunAndLeavesEveryOtherEntryAsItWas) {
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "files given when the edit is made" : "files given to Add");
        Work w(kSmall, std::string_view("\x07\x00MYTOOL\x00\x01\x02\x03", 12));
        const ReadBack before(w.archive);
        const fs::path in = w.File("in.tex", "new data");
        const fs::path in2 = w.File("in2.tex", "a slot of its own");
        ArchiveEdit edit = given ? ArchiveEdit(w.archive, {in, in2}) : ArchiveEdit(w.archive);
        ASSERT_EQ(edit.Status().status, EditStatus::Ok);
        edit.Add(in, "aa2.tex", "");
        edit.Add(in2, "cc.p", "");
        const auto r = edit.Apply();
        ASSERT_EQ(r.status, EditStatus::Ok) << EditStatusText(r);
        EXPECT_EQ(r.added, 2u);
        // 41 is the length of the expected text, so whatever the closing text says after the
        // counts is not checked.
        EXPECT_EQ(EditClosingText(r).substr(0, 41), "2 added, 0 replaced, 0 deleted, 0 renamed");

        const ReadBack after(w.archive);
        EXPECT_EQ(after.Names(), (std::vector<std::string>{"aa1.tex", "aa2.tex", "aa3.tex", "bb.p",
                                                           "cc.p", "zz.p"}));
        EXPECT_EQ(after.bytes.substr(0, 12), before.bytes.substr(0, 12)); // the creator text stays
        EXPECT_EQ(after.entries[1].data, "new data");
        EXPECT_EQ(after.entries[4].data, "a slot of its own");
        // The two new entries shift the old ones: index 1 moves to 2, 2 to 3 and 3 to 5. Equality
        // covers the data and the flag, but not the offset, which has to change.
        EXPECT_EQ(after.entries[0], before.entries[0]);
        EXPECT_EQ(after.entries[2], before.entries[1]);
        EXPECT_EQ(after.entries[3], before.entries[2]);
        EXPECT_EQ(after.entries[5], before.entries[3]);
        ExpectClean(w.archive);
        EXPECT_EQ(FilesIn(w.dir.Path()), (std::set<std::string>{"test.lgp", "in.tex", "in2.tex"}));
    }
}

const std::vector<Spec> kMagic = {
    {"fire.p", "", "fire", 3},
    {"wind_1.p", "ff7/magic/aero", "aero"},
    {"wind_1.p", "ff7/magic/bio", "bio"},
    {"wind_1.p", "ff7/magic/tornado", "tornado"},
    {"x.tex", "", "x"},
    {"zap.p", "a", "zap in a"},
    {"zap.p", "b", "zap in b"},
};

// The deleted entries are table indices 2 and 0, one inside a group of three and one in front of
// both groups. Tornado moves from 3 to 1 and the zap.p pair from 5 and 6 to 3 and 4. The records
// must follow, or a folder would be attached to the wrong entry.
TEST(ArchiveEdit, ADeleteInAFolderGroupRenumbersItsRecords) {
    Work w(kMagic);
    const ReadBack before(w.archive);
    ArchiveEdit edit(w.archive);
    edit.Delete("ff7/magic/bio/wind_1.p");
    edit.Delete("fire.p");
    const auto r = edit.Apply();
    ASSERT_EQ(r.status, EditStatus::Ok) << EditStatusText(r);
    EXPECT_EQ(r.deleted, 2u);

    const ReadBack after(w.archive);
    EXPECT_EQ(after.Names(),
              (std::vector<std::string>{"ff7/magic/aero/wind_1.p", "ff7/magic/tornado/wind_1.p",
                                        "x.tex", "a/zap.p", "b/zap.p"}));
    using Records = std::vector<std::pair<std::string, std::uint32_t>>;
    // Both groups still have records, so neither is dropped and their numbers 1 and 2 stay as they
    // were.
    ASSERT_EQ(after.groups.size(), 2u);
    EXPECT_EQ(after.groups[0], (Records{{"ff7/magic/aero", 0}, {"ff7/magic/tornado", 1}}));
    EXPECT_EQ(after.groups[1], (Records{{"a", 3}, {"b", 4}}));
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(after.entries[i].group, 1u);
    }
    EXPECT_EQ(after.entries[2].group, 0u);
    EXPECT_EQ(after.entries[3].group, 2u);
    EXPECT_EQ(after.entries[2].data, "x");
    ExpectClean(w.archive);
}

TEST(ArchiveEdit, AnEditBesideSameNameEntriesKeepsEveryOtherEntryByteForByte) {
    Work w(kMagic);
    const ReadBack before(w.archive);
    ArchiveEdit edit(w.archive);
    edit.Add(w.File("new", "added"), "wind_2.p", "");
    // The name zap.p occurs twice, so the folder decides which one is replaced. The entry in a has
    // to come through untouched.
    edit.Add(w.File("repl", "replaced zap"), "zap.p", "b");
    ASSERT_EQ(edit.Apply().status, EditStatus::Ok);
    const ReadBack after(w.archive);
    ASSERT_EQ(after.entries.size(), 8u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(after.entries[i], before.entries[i]) << i; // fire.p keeps its 1-byte field too
    }
    EXPECT_EQ(after.Names()[4], "wind_2.p");
    EXPECT_EQ(after.entries[5], before.entries[4]);
    EXPECT_EQ(after.entries[6], before.entries[5]);
    EXPECT_EQ(after.entries[7].folder, "b");
    EXPECT_EQ(after.entries[7].data, "replaced zap");
    ExpectClean(w.archive);
}

TEST(ArchiveEdit, ARenameAcrossSlotsMovesTheEntryIntoItsNewRun) {
    Work w(kSmall);
    const ReadBack before(w.archive);
    ArchiveEdit edit(w.archive);
    // The new name brings a folder with it, although no entry of this archive had one, so the edit
    // has to create a path group besides moving the entry to its new slot.
    edit.Rename("aa1.tex", "zy/zq.tex");
    const auto r = edit.Apply();
    ASSERT_EQ(r.status, EditStatus::Ok) << EditStatusText(r);
    EXPECT_EQ(r.renamed, 1u);
    const ReadBack after(w.archive);
    EXPECT_EQ(after.Names(), (std::vector<std::string>{"aa3.tex", "bb.p", "zy/zq.tex", "zz.p"}));
    EXPECT_EQ(after.entries[2].data, before.entries[0].data);
    EXPECT_EQ(ListArchive(w.archive).entries[2].Folder, "zy");
    ExpectClean(w.archive);
}

TEST(ArchiveEdit, ACaseTwinIsRefusedUnlessAllowed) {
    Work w(kSmall);
    {
        // The scope ends the refused edit before a second one is made on the same file, and that
        // second edit starts with no changes queued.
        ArchiveEdit edit(w.archive);
        edit.Rename("bb.p", "AA3.TEX");
        const auto r = edit.Apply();
        EXPECT_EQ(r.status, EditStatus::NameRule);
        EXPECT_EQ(r.rule, PackStatus::CaseTwins);
        EXPECT_EQ(r.subject, "AA3.TEX");
        EXPECT_EQ(r.other, "aa3.tex");
        w.ExpectUnchanged();
    }
    ArchiveEdit edit(w.archive);
    edit.Rename("bb.p", "AA3.TEX");
    EditOptions options;
    options.allowCaseTwins = true;
    ASSERT_EQ(edit.Apply(options).status, EditStatus::Ok);
    const ReadBack after(w.archive);
    // The renamed entry is expected between aa1.tex and aa3.tex. In plain byte order it would come
    // before both, since capitals sort ahead of small letters.
    EXPECT_EQ(after.Names(), (std::vector<std::string>{"aa1.tex", "AA3.TEX", "aa3.tex", "zz.p"}));
    EXPECT_EQ(after.entries[1].data, Pattern(50, 'b'));
    EXPECT_EQ(VerifyArchive(w.archive).errors, 0u); // the twins are a warning
}

TEST(ArchiveEdit, AReplaceThatGrowsOrShrinksMovesOnlyTheBlocksBehindIt) {
    // The entry holds 300 bytes before the edit, so the sizes cover emptying it, shrinking it by
    // 280 bytes and growing it by 4700.
    for (const std::size_t size : {0u, 20u, 5000u}) {
        Work w(kSmall);
        const ReadBack before(w.archive);
        ArchiveEdit edit(w.archive);
        edit.Add(w.File("aa3.tex", Pattern(size, 'n')), "aa3.tex", "");
        const auto r = edit.Apply();
        ASSERT_EQ(r.status, EditStatus::Ok) << EditStatusText(r);
        EXPECT_EQ(r.replaced, 1u);
        const ReadBack after(w.archive);
        EXPECT_EQ(after.Names(), before.Names());
        EXPECT_EQ(after.entries[1].data, Pattern(size, 'n'));
        for (std::size_t i : {0u, 2u, 3u}) {
            EXPECT_EQ(after.entries[i], before.entries[i]);
        }
        // The file's size must change by exactly the difference in data, which shows that no slack
        // stays behind a smaller block and no old copy behind a larger one.
        EXPECT_EQ(after.bytes.size(), before.bytes.size() + size - 300);
        ExpectClean(w.archive);
    }
}

TEST(ArchiveEdit, ASplitSlotRunOfTheOriginalIsDrawnTogether) {
    // Peers append entries outside their slot's run; the game then misses them.
    LgpWriter broken = MagicLikeArchive();
    TempFolder dir;
    broken.Save(dir / "magic.lgp");
    ArchiveEdit edit(dir / "magic.lgp");
    edit.Delete("x.tex");
    ASSERT_EQ(edit.Apply().status, EditStatus::Ok);
    // ReadBack's lookup check is what proves the runs are whole again. The expected order has
    // fire.p behind the wind_1.p entries, so the edit does not sort the table by name.
    const ReadBack after(dir / "magic.lgp");
    EXPECT_EQ(after.Names(), (std::vector<std::string>{
                                 "ff7/data/battle/magic/aero/wind_1.p",
                                 "ff7/data/battle/magic/summon/ifrit/wind_1.p", "bio/wind_1.p",
                                 "ff7/data/battle/magic/tornado/wind_1.p", "fire.p"}));
    ExpectClean(dir / "magic.lgp");
}

// The edit takes each length from where the next block begins; wherever that is not so, the
// data must still be each entry's own, and nothing of a first attempt is left behind.
TEST(ArchiveEdit, BlocksThatDoNotLieOneBehindTheOtherKeepTheirData) {
    struct Case {
        const char* what;
        std::int64_t gapBehind[3]; // bytes no entry owns behind each block
        bool shared;               // bb.p's table entry points at aa.tex's block
        bool closed;               // the closing text ends the file
    };
    // With the 7-byte gap, the distance from aa.tex's block to the next is 131 bytes instead of
    // 124. A length worked out from it would be 107, while the block's own head says 100.
    const Case cases[] = {
        {"blocks one behind the other", {0, 0, 0}, false, true},
        {"no closing text", {0, 0, 0}, false, false},
        {"a gap behind a kept block", {7, 0, 0}, false, true},
        {"a gap behind the renamed block", {0, 9, 0}, false, true},
        {"bytes behind the last block", {0, 0, 5}, false, false},
        {"two entries share a block", {0, 0, 0}, true, true},
    };
    const char* names[] = {"aa.tex", "bb.p", "zz.p"};
    for (const Case& c : cases) {
        TempFolder dir;
        LgpWriter w;
        w.Header(3);
        std::int64_t at = LgpWriter::PathsOffset(3);
        // A paths section with zero groups is just this 2-byte count, so the first block follows
        // directly behind it.
        w.Int16(at, 0);
        at += 2;
        std::vector<std::string> data;
        // Start of the block written last. When bb.p shares, that is still aa.tex's block, and its
        // table entry is given this offset.
        std::int64_t first = at;
        for (int k = 0; k < 3; ++k) {
            data.push_back(Pattern(100 + 10 * std::size_t(k), static_cast<char>('a' + k)));
            const bool shares = c.shared && k == 1;
            w.Entry(k + 1, names[k], static_cast<std::int32_t>(shares ? first : at));
            if (shares) {
                data[1] = data[0];
                // Skips writing a block and leaves at alone, so zz.p's block follows directly
                // behind the one aa.tex and bb.p share.
                continue;
            }
            first = at;
            w.Block(at, names[k], data[std::size_t(k)]);
            at += 24 + std::int64_t(data[std::size_t(k)].size());
            w.Bytes(at, std::string(std::size_t(c.gapBehind[k]), 'x'));
            at += c.gapBehind[k];
        }
        for (int k = 0; k < 3; ++k) {
            const int slot = layout::LookupSlot(names[k]);
            const std::int64_t entry = LgpWriter::EntryOffset(4) + 4 * slot;
            // Each name gets a run of its own with count 1, which holds only while the three names
            // fall into different slots.
            w.Int16(entry, static_cast<std::int16_t>(k + 1)).Int16(entry + 2, 1);
        }
        if (c.closed) {
            w.Bytes(at, "FINAL FANTASY7");
        }
        w.Save(dir / "test.lgp");
        WriteBytes(dir / "new", "new data");
        ArchiveEdit edit(dir / "test.lgp");
        edit.Add(dir / "new", "cc.p", "");
        edit.Rename("bb.p", "bc.p");
        const auto r = edit.Apply();
        ASSERT_EQ(r.status, EditStatus::Ok) << c.what << ": " << EditStatusText(r);
        // ReadBack expects the closing text at the end of the file, so the cases that start
        // without it also show that the edit writes it.
        const ReadBack after(dir / "test.lgp");
        ASSERT_EQ(after.Names(), (std::vector<std::string>{"aa.tex", "bc.p", "cc.p", "zz.p"}))
            << c.what;
        EXPECT_EQ(after.entries[0].data, data[0]) << c.what;
        EXPECT_EQ(after.entries[1].data, data[1]) << c.what;
        EXPECT_EQ(after.entries[2].data, "new data") << c.what;
        EXPECT_EQ(after.entries[3].data, data[2]) << c.what;
        EXPECT_EQ(VerifyArchive(dir / "test.lgp").errors, 0u) << c.what;
        EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"test.lgp", "new"})) << c.what;
    }
}

// One change that must be refused and how the refusal is reported. The rule says more only when
// status is NameRule; for the others it is expected to be Ok. The subject is the full name, with
// its folder in front if it has one.
struct Refusal {
    const char* what;
    std::function<void(ArchiveEdit&, const Work&)> change;
    EditStatus status;
    PackStatus rule;
    std::string subject;
};

TEST(ArchiveEdit, EachRefusalNamesTheEntryAndLeavesTheArchive) {
    const std::vector<Refusal> refusals = {
        {"too long",
         [](ArchiveEdit& e, const Work& w) {
             // 21 characters, one more than the 20-byte name field holds. The 129-character folder
             // further down is likewise one beyond its 128-byte field.
             e.Add(w.File("f", "x"), "twenty-one-bytes1.tex", "");
         },
         EditStatus::NameRule, PackStatus::NameTooLong, "twenty-one-bytes1.tex"},
        {"no slot", [](ArchiveEdit& e, const Work&) { e.Rename("bb.p", "!bb.p"); },
         EditStatus::NameRule, PackStatus::NameNoSlot, "!bb.p"},
        {"bad character",
         [](ArchiveEdit& e, const Work& w) { e.Add(w.File("f", "x"), "ab:c", ""); },
         EditStatus::NameRule, PackStatus::NameBadCharacter, "ab:c"},
        {"folder too long",
         [](ArchiveEdit& e, const Work& w) {
             e.Add(w.File("f", "x"), "ok.p", std::string(129, 'f'));
         },
         EditStatus::NameRule, PackStatus::FolderTooLong, std::string(129, 'f') + "/ok.p"},
        {"unsafe folder", [](ArchiveEdit& e, const Work&) { e.Rename("bb.p", "../bb.p"); },
         EditStatus::NameRule, PackStatus::NameBadCharacter, "../bb.p"},
        {"no such entry", [](ArchiveEdit& e, const Work&) { e.Delete("none.p"); },
         EditStatus::NoSuchEntry, PackStatus::Ok, "none.p"},
        {"taken", [](ArchiveEdit& e, const Work&) { e.Rename("bb.p", "zz.p"); },
         EditStatus::NameTaken, PackStatus::Ok, "zz.p"},
        {"twice",
         [](ArchiveEdit& e, const Work& w) {
             e.Add(w.File("f", "x"), "new.p", "");
             e.Add(w.File("f", "x"), "new.p", "");
         },
         EditStatus::NamedTwice, PackStatus::Ok, "new.p"},
        {"renamed and replaced",
         [](ArchiveEdit& e, const Work& w) {
             e.Rename("bb.p", "cc.p");
             e.Add(w.File("f", "x"), "bb.p", "");
         },
         EditStatus::ChangedTwice, PackStatus::Ok, "bb.p"},
        {"twin of an added",
         [](ArchiveEdit& e, const Work& w) {
             // Neither name is in the archive, so this clash lies between two queued additions.
             // The first one added is the one reported.
             e.Add(w.File("f", "x"), "new.p", "");
             e.Add(w.File("f", "x"), "NEW.P", "");
         },
         EditStatus::NameRule, PackStatus::CaseTwins, "new.p"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        Work w(kSmall);
        ArchiveEdit edit(w.archive);
        refusal.change(edit, w);
        const auto r = edit.Apply();
        EXPECT_EQ(r.status, refusal.status) << EditStatusText(r);
        EXPECT_EQ(r.rule, refusal.rule);
        EXPECT_EQ(r.subject, refusal.subject);
        EXPECT_EQ(r.added + r.replaced + r.deleted + r.renamed, 0u);
        // Only some of the changes create the file f, so the expected listing depends on whether
        // it is there.
        w.ExpectUnchanged(fs::exists(w.dir / "f") ? std::set<std::string>{"f"}
                                                  : std::set<std::string>{});
    }
}

TEST(ArchiveEdit, FilesThatCannotBeAddedAreNamed) {
    Work w(kSmall);
    fs::create_directory(w.dir / "sub");
    {
        ArchiveEdit edit(w.archive);
        edit.AddFile(w.dir / "sub", "", "");
        const auto r = edit.Apply();
        EXPECT_EQ(r.status, EditStatus::IsAFolder);
        // make_preferred evens out the separators, as the reported path may differ from the test's
        // in slashes alone.
        EXPECT_EQ(fs::path(r.file).make_preferred(), w.dir / "sub");
    }
    ArchiveEdit edit(w.archive);
    edit.AddFile(w.dir / "missing.p", "", "");
    EXPECT_EQ(edit.Apply().status, EditStatus::SourceUnreadable);
    // Has to come before broken.lgp is written, which would show up in the listing as an
    // unexpected file.
    w.ExpectUnchanged({"sub"});

    WriteBytes(w.dir / "broken.lgp", "short");
    // The failure is already known after construction, with no call to Apply. The 5 bytes are not
    // even enough for the 16-byte head.
    EXPECT_EQ(ArchiveEdit(w.dir / "broken.lgp").Status().status, EditStatus::ArchiveUnreadable);
}

TEST(ArchiveEdit, AFolderIsAddedWithItsFolders) {
    Work w(kSmall);
    WriteBytes(w.dir / "wind_1.p", "top");
    fs::create_directories(w.dir / "in" / "sub");
    WriteBytes(w.dir / "in" / "cc.p", "cc");
    WriteBytes(w.dir / "in" / "sub" / "wind_1.p", "deep");
    ArchiveEdit edit(w.archive);
    // Paths below the given folder are kept under mods: in/sub/wind_1.p becomes mods/sub/wind_1.p.
    // The folder's own name, in, does not appear.
    edit.AddFolder(w.dir / "in", "mods");
    // With both texts empty, the entry takes the file's own name and no folder. It shares that
    // name with the entry in mods/sub, and the two may stand side by side because their folders
    // differ.
    edit.AddFile(w.dir / "wind_1.p", "", "");
    ASSERT_EQ(edit.Apply().status, EditStatus::Ok);
    const ReadBack after(w.archive);
    EXPECT_EQ(after.Names(), (std::vector<std::string>{"aa1.tex", "aa3.tex", "bb.p", "mods/cc.p",
                                                       "wind_1.p", "mods/sub/wind_1.p", "zz.p"}));
    ExpectClean(w.archive);
}

TEST(ArchiveEdit, AFailureInTheMiddleLeavesTheOriginalAndNoTemporaryFile) {
    Work w(kSmall);
    const fs::path source = w.File("grows.p", Pattern(4000, 'g'));
    ArchiveEdit edit(w.archive);
    edit.Add(source, "bb.p", "");
    EditCallbacks callbacks;
    callbacks.beforeEntry = [&](std::size_t index, std::size_t, const std::string&) {
        // bb.p has table index 2, counted from 0, so the source shrinks from 4000 bytes to 3 after
        // the edit has accepted it but before its entry is written. The edit has to notice the
        // missing bytes instead of writing a block shorter than planned.
        if (index == 2) {
            WriteBytes(source, "cut"); // the file changes under the edit
        }
    };
    const auto r = edit.Apply({}, callbacks);
    EXPECT_EQ(r.status, EditStatus::ReadFailed);
    EXPECT_EQ(fs::path(r.file).make_preferred(), source);
    w.ExpectUnchanged({"grows.p"});
}

TEST(ArchiveEdit, AFullDiskLeavesTheOriginalAndNoTemporaryFile) {
    MountedFolder disk("tmpfs", "size=1m");
    if (!disk.Mounted()) {
        GTEST_SKIP() << "cannot mount a small disk: " << disk.Reason();
    }
    std::vector<Spec> specs = kSmall;
    // The sizes are chosen so that the original fits and the result cannot: 409600 and 716800
    // bytes already make 1126400, more than the 1048576 of the disk, even without the original
    // beside it.
    specs[2].data = Pattern(400 << 10, 'b');
    const std::string original = GameLike(specs);
    WriteBytes(disk.Path() / "test.lgp", original);
    // The new data lies outside the small disk, so it takes none of its space and does not appear
    // in the listing at the end.
    TempFolder sources;
    WriteBytes(sources / "big", Pattern(700 << 10, 'n'));
    ArchiveEdit edit(disk.Path() / "test.lgp");
    edit.Add(sources / "big", "aa1.tex", "");
    const auto r = edit.Apply();
    EXPECT_EQ(r.status, EditStatus::WriteFailed);
    EXPECT_FALSE(r.detail.empty());
    EXPECT_TRUE(ReadBytes(disk.Path() / "test.lgp") == original);
    EXPECT_EQ(FilesIn(disk.Path()), (std::set<std::string>{"test.lgp"}));
}

#ifdef _WIN32
TEST(ArchiveEdit, AnArchiveHeldOpenByAnotherProgramIsReportedInUse) {
    Work w(kSmall);
    // Sharing for reading only lets the edit open and read the archive, but nobody may write,
    // replace or delete it while this handle is open. The refusal can therefore come as late as
    // Apply.
    HANDLE other = ::CreateFileW(w.archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ArchiveEdit edit(w.archive);
    edit.Delete("bb.p");
    const auto r = edit.Apply();
    ::CloseHandle(other);
    EXPECT_EQ(r.status, EditStatus::InUse);
    EXPECT_STREQ(EditStatusText(r), "is in use by another program; it was not changed");
    w.ExpectUnchanged();
}

// Held by another program without sharing, a file to add is named as one that cannot be
// read, whether the edit opens it when it is added or, given it when made, on a worker.
TEST(ArchiveEdit, AFileAnotherProgramHoldsIsOneThatCannotBeRead) {
    Work w(kSmall);
    const fs::path held = w.File("held.p", "data");
    // A share mode of 0 keeps everyone else from opening the file at all, even for reading.
    HANDLE other = ::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // Both rounds run while the handle is open and must give the same status and file, so an open
    // that fails on a worker is reported like one that fails in AddFile.
    for (const bool given : {false, true}) {
        ArchiveEdit edit = given ? ArchiveEdit(w.archive, {held}) : ArchiveEdit(w.archive);
        edit.AddFile(held, "", "");
        const auto r = edit.Apply();
        EXPECT_EQ(r.status, EditStatus::SourceUnreadable) << given << ": " << EditStatusText(r);
        EXPECT_EQ(fs::path(r.file).make_preferred(), held);
    }
    ::CloseHandle(other);
    w.ExpectUnchanged({"held.p"});
}
#endif

} // namespace

namespace {

TEST(ArchiveEdit, ANameStandsForItsExactEntriesFirstThenForThoseWindowsTakesItFor) {
    TempFolder dir;
    BattleLikeArchive().Save(dir / "battle.lgp"); // rtaa, RTAA, rtaa
    ArchiveEdit edit(dir / "battle.lgp");
    // An exact match excludes the names that differ only in case: RTAA finds index 1 alone and
    // rtaa finds 0 and 2. Rtaa matches none exactly, so all three are found.
    EXPECT_EQ(edit.Find("RTAA"), (std::vector<std::size_t>{1}));
    EXPECT_EQ(edit.Find("rtaa"), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(edit.Find("Rtaa"), (std::vector<std::size_t>{0, 1, 2}));
    edit.Rename("RTAA", "rtab");
    const auto r = edit.Apply();
    ASSERT_EQ(r.status, EditStatus::Ok) << EditStatusText(r);
    const ReadBack after(dir / "battle.lgp");
    EXPECT_EQ(after.Names(), (std::vector<std::string>{"rtaa", "rtab", "rtaa"})); // in its place
    EXPECT_EQ(after.entries[1].data, "second");
    EXPECT_EQ(VerifyArchive(dir / "battle.lgp").errors, 0u);

    ArchiveEdit again(dir / "battle.lgp");
    // Two entries are named exactly rtaa, and a rename must mean just one, so it is refused
    // instead of picking the first.
    again.Rename("rtaa", "x");
    EXPECT_EQ(again.Apply().status, EditStatus::Ambiguous);
}

} // namespace

namespace {

// Natively only: Wine shows a link of the host as the file it names.
#ifndef _WIN32
TEST(ArchiveEdit, AnArchiveReachedThroughALinkIsEditedWhereItLies) {
    Work w(kSmall);
    const fs::path link = w.dir / "link.lgp";
    if (const auto error = MakeSymlink(w.archive, link)) {
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    }
    ArchiveEdit edit(link);
    edit.Delete("bb.p");
    ASSERT_EQ(edit.Apply().status, EditStatus::Ok);
    // Replacing the file at the path as given would put a regular file where the link was and
    // leave the real archive unedited. Both this check and the next one are needed to rule that
    // out.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBack(w.archive).Names(),
              (std::vector<std::string>{"aa1.tex", "aa3.tex", "zz.p"}));
}

TEST(ArchiveEdit, TheEditedArchiveKeepsTheOriginalsPermissions) {
    Work w(kSmall);
    // Owner read and write only, narrower than the mode a newly created file usually gets, so a
    // result that did not take over the original's permissions would differ.
    const auto mode = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(w.archive, mode);
    ArchiveEdit edit(w.archive);
    edit.Delete("bb.p");
    ASSERT_EQ(edit.Apply().status, EditStatus::Ok);
    EXPECT_EQ(fs::status(w.archive).permissions(), mode);
}

#endif

} // namespace

namespace {

TEST(ArchiveEdit, AnEntryTakesBytesMadeFromItsOwnData) {
    Work w(kMagic);
    ArchiveEdit edit(w.archive);
    const auto found = edit.Find("ff7/magic/bio/wind_1.p");
    ASSERT_EQ(found.size(), 1u);
    std::vector<std::uint8_t> data;
    ASSERT_TRUE(edit.ReadEntry(found[0], data));
    // Three entries are named wind_1.p, so reading bio shows that the index stands for the one in
    // the requested folder.
    EXPECT_EQ(std::string(data.begin(), data.end()), "bio");
    data.insert(data.end(), {'-', '2'});
    // Takes the entry by its index, not its name, and the new data from memory. The result is two
    // bytes longer than the old data, so the blocks behind it have to move.
    edit.ReplaceWith(found[0], data);
    ASSERT_EQ(edit.Apply().status, EditStatus::Ok);
    EXPECT_EQ(ReadBack(w.archive).entries[2].data, "bio-2");
    ExpectClean(w.archive);
}

} // namespace

namespace {

TEST(ArchiveEdit, NoEntryIsAddedBeyondWhatSixteenBitIndicesHold) {
    // 65535 is the largest number 16 bits can hold. The names run from e0 to e65534, at most 6
    // characters, far below the name field's 20.
    std::vector<Spec> specs(65535);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        specs[i].name = std::to_string(i);
        specs[i].name.insert(0, 1, 'e');
    }
    Work w(specs);
    {
        ArchiveEdit edit(w.archive);
        edit.Add(w.File("one", "1"), "one.p", "");
        const auto r = edit.Apply();
        EXPECT_EQ(r.status, EditStatus::NameRule);
        EXPECT_EQ(r.rule, PackStatus::TooManyEntries);
        w.ExpectUnchanged({"one"});
    }
    // The limit applies to the count after all changes: one deletion and one addition leave 65535
    // entries, so the same addition now succeeds.
    ArchiveEdit edit(w.archive); // one out, one in
    edit.Delete("e7");
    edit.Add(w.dir / "one", "one.p", "");
    EXPECT_EQ(edit.Apply().status, EditStatus::Ok);
}

TEST(ArchiveEdit, AnAddPastThirtyTwoBitOffsetsIsRefusedByName) {
    Work w(kSmall);
    const fs::path huge = w.File("huge", "");
    std::error_code ec;
    // 2147483648 bytes, one more than a signed 32-bit number can hold. Resizing an empty file
    // avoids writing them all, and systems that refuse the size skip the test.
    fs::resize_file(huge, std::uintmax_t(1) << 31, ec); // sparse where it can be
    if (ec) {
        GTEST_SKIP() << "no file of 2 GiB here";
    }
    ArchiveEdit edit(w.archive);
    edit.Add(huge, "bc.p", "sub");
    const auto r = edit.Apply();
    EXPECT_EQ(r.status, EditStatus::NameRule);
    EXPECT_EQ(r.rule, PackStatus::TooLarge);
    EXPECT_EQ(r.subject, "sub/bc.p");
    w.ExpectUnchanged({"huge"});
}

// The returned table must agree with a fresh listing of the file, offsets and sizes included, so a
// caller can use it instead of reading the archive again. Adding and deleting in one edit moves
// both indices and positions.
TEST(ArchiveEdit, TheWrittenTableComesBackWhenAskedFor) {
    for (const bool wanted : {true, false}) {
        Work w(kMagic);
        ArchiveEdit edit(w.archive);
        edit.Add(w.File("new", "added"), "wind_2.p", "");
        edit.Delete("fire.p");
        EditOptions options;
        options.table = wanted;
        const auto r = edit.Apply(options);
        ASSERT_EQ(r.status, EditStatus::Ok) << EditStatusText(r);
        if (!wanted) {
            EXPECT_TRUE(r.table.empty());
            continue;
        }
        const auto listed = ListArchive(w.archive);
        ASSERT_EQ(r.table.size(), listed.entries.size());
        for (std::size_t i = 0; i < r.table.size(); ++i) {
            const auto& [a, b] = std::tie(r.table[i], listed.entries[i]);
            EXPECT_EQ(std::tie(a.Name, a.Folder, a.StartPosition, a.Size, a.TableIndex),
                      std::tie(b.Name, b.Folder, b.StartPosition, b.Size, b.TableIndex))
                << i;
        }
    }
}

} // namespace

namespace {

void SavePng(const tesserine::formats::Image& image, const fs::path& path) {
    std::string png;
    // Appending lets the picture arrive in any number of pieces. ASSERT leaves only this helper,
    // so after a failed write no file is made and the calling test goes on.
    ASSERT_TRUE(tesserine::formats::WritePng(image, [&](const void* data, std::size_t n) {
        png.append(static_cast<const char*>(data), n);
        return true;
    }));
    WriteBytes(path, png);
}

TEST(ArchiveEdit, ATextureReplacedFromAPictureDecodesToThePicture) {
    TexSpec tex;
    tex.width = 2;
    tex.height = 2;
    // All 16 colours are the same and every pixel uses the first, so the picture's three different
    // values cannot come from the old texture.
    tex.colours.assign(16, 0xFF000000);
    tex.pixels.assign(4, '\0');
    std::vector<Spec> specs = kSmall;
    // Placed at index 1, between aa1.tex and aa3.tex, because GameLike takes the entries in table
    // order.
    specs.insert(specs.begin() + 1, {"aab.tex", "", BuildTex(tex)});
    Work w(specs);
    const ReadBack before(w.archive);
    const tesserine::formats::Image picture{
        2, 2, {1, 2, 3, 255, 9, 9, 9, 128, 1, 2, 3, 255, 0, 0, 0, 0}};
    // The entry is called aab.tex: the picture finds it by its name without .png, and a difference
    // in case does not matter.
    SavePng(picture, w.dir / "AAB.TEX.png");
    SavePng({1, 1, {1, 2, 3, 255}}, w.dir / "aa1.tex.png");

    struct Case {
        fs::path file;
        EditStatus status;
        std::string detail;
    };
    // No file missing.tex.png is ever made, yet the expected answer is NoSuchEntry, so the entry
    // is looked up before the picture is read. aa1.tex.png is a good picture, but its entry holds
    // pattern bytes instead of a texture.
    for (const auto& c : std::vector<Case>{
             {w.dir / "aa1.tex.png", EditStatus::PictureRefused, "not a valid texture: version "},
             {w.dir / "missing.tex.png", EditStatus::NoSuchEntry, ""},
             {w.dir / "aa1.tex", EditStatus::NotAPicture, ""}}) {
        if (c.file.filename() == "aa1.tex") {
            WriteBytes(c.file, "x");
        }
        ArchiveEdit edit(w.archive);
        edit.AddPicture(c.file, "");
        const auto r = edit.Apply();
        EXPECT_EQ(r.status, c.status) << c.file;
        // Compares only as many characters as the case gives, so an empty detail asserts nothing
        // about the text.
        EXPECT_EQ(r.detail.substr(0, c.detail.size()), c.detail);
    }
    EXPECT_TRUE(ReadBytes(w.archive) == w.original);

    ArchiveEdit edit(w.archive);
    edit.AddPicture(w.dir / "AAB.TEX.png", "");
    const auto r = edit.Apply();
    ASSERT_EQ(r.status, EditStatus::Ok) << EditStatusText(r) << ": " << r.detail;
    EXPECT_EQ(r.replaced, 1u);
    const ReadBack after(w.archive);
    const auto& data = after.entries[1].data;
    const auto decoded = tesserine::formats::DecodeTexture(
        {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    // The comparison covers alpha as well: the half-transparent pixel with 128 and the fully
    // transparent one must come back unchanged.
    EXPECT_EQ(decoded.image.rgba, picture.rgba);
    for (std::size_t i : {0u, 2u, 3u, 4u}) {
        EXPECT_EQ(after.entries[i], before.entries[i]);
    }
    ExpectClean(w.archive);
}

} // namespace
