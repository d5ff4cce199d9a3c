/*
 * Packs folders into archives and checks the result byte by byte, then checks that a refused,
 * stopped or failed pack leaves the target as it was. A Work holds the input folder and the target
 * path, Put fills the folder, and PackArchive runs with options or callbacks. ReadBack then parses
 * the written file by itself, and ExpectGameLayout checks the table, the lookup runs and the block
 * positions against each other. Round trips extract an archive, pack the files again in the listed
 * order and compare all bytes. The failure cases compare the old target and the folder's contents,
 * so a forgotten temporary file shows as well.
 */
#include "archive/Archive.h"
#include "archive/Layout.h"
#include "archive/Names.h"
#include "archive/Pack.h"
#include "archive/PackPlan.h"
#include "archive/Verify.h"

#include "HostTools.h"
#include "LgpWriter.h"
#include "PlannedArchive.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#endif

using namespace tesserine::archive;
using namespace tesserine::testkit;
namespace fs = std::filesystem;

namespace {

// Going through char8_t makes the path read the bytes as UTF-8 on every platform; a plain char
// string would be taken in the system's narrow encoding on Windows.
fs::path U8Path(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Writes `bytes` at `relative` (UTF-8, "/" between parts) under `root`.
void Put(const fs::path& root, std::string_view relative, std::string_view bytes = "") {
    const fs::path at = root / U8Path(relative);
    fs::create_directories(at.parent_path());
    WriteBytes(at, bytes);
}

// Low byte first: 02 01 gives 0x0102, or 258. The casts keep bytes from 0x80 up from being
// extended as negative numbers. The caller makes sure that both bytes exist.
std::uint32_t U16(const std::string& b, std::size_t at) {
    return std::uint32_t(static_cast<unsigned char>(b[at])) |
           std::uint32_t(static_cast<unsigned char>(b[at + 1])) << 8;
}
// The caller makes sure that four bytes exist from `at` on.
std::int32_t I32(const std::string& b, std::size_t at) {
    return Int32At(reinterpret_cast<const unsigned char*>(b.data() + at));
}

// An archive read back byte by byte, independent of the packer.
struct ReadBack {
    struct Entry {
        std::string name;
        std::int32_t offset = 0;
        int flag = 0;
        std::uint32_t group = 0;
        // Stays empty when no record names the entry.
        std::string folder; // from the paths section
        std::string data;
    };
    fs::path path;
    std::string bytes;
    std::vector<Entry> entries;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lookup; // first (1-based), count
    std::size_t groups = 0;
    std::size_t pathsEnd = 0;

    // Walks the file in its own order: header, table, 900 lookup slots, then the groups of path
    // records. Each part starts where the one before it ends, so a wrong count shifts everything
    // after it.
    explicit ReadBack(const fs::path& file) : path(file), bytes(ReadBytes(file)) {
        const auto n = static_cast<std::size_t>(I32(bytes, 12));
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = 16 + 27 * i;
            Entry e;
            // c_str() cuts the field at its first zero byte. A name that fills all 20 bytes is
            // whole too, because substr returns a string with its own terminator.
            e.name = bytes.substr(at, 20).c_str();
            e.offset = I32(bytes, at + 20);
            e.flag = static_cast<unsigned char>(bytes[at + 24]);
            e.group = U16(bytes, at + 25);
            const auto length = static_cast<std::size_t>(I32(bytes, std::size_t(e.offset) + 20));
            // The block repeats the name from the table, and the two have to agree.
            EXPECT_EQ(bytes.substr(std::size_t(e.offset), 20).c_str(), e.name);
            e.data = bytes.substr(std::size_t(e.offset) + 24, length);
            entries.push_back(e);
        }
        // The lookup table has no position field: it follows the last entry. With 3 entries it
        // starts at 16 + 81 = 97 and takes 900 * 4 = 3600 bytes.
        std::size_t at = 16 + 27 * n;
        for (int s = 0; s < 900; ++s, at += 4) {
            lookup.emplace_back(U16(bytes, at), U16(bytes, at + 2));
        }
        groups = U16(bytes, at);
        at += 2;
        // Groups count from 1, because 0 in an entry means that it has no record.
        for (std::size_t g = 1; g <= groups; ++g) {
            const std::size_t records = U16(bytes, at);
            at += 2;
            for (std::size_t r = 0; r < records; ++r, at += 130) {
                // A record is 128 bytes of folder and a 2-byte entry index that counts from 0,
                // unlike the lookup runs. at() throws on an index outside the table.
                auto& e = entries.at(U16(bytes, at + 128));
                EXPECT_EQ(e.group, g) << e.name;
                e.folder = bytes.substr(at, 128).c_str();
            }
        }
        // The first block is expected here. For 3 entries without groups that is 97 + 3600 + 2 =
        // 3699.
        pathsEnd = at;
    }

    std::string Name(std::size_t i) const {
        const auto& e = entries[i];
        return e.folder.empty() ? e.name : e.folder + "/" + e.name;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            names.push_back(Name(i));
        }
        return names;
    }
};

// What a reader of the game's kind relies on: each entry lies in its slot's run, the runs
// cover the table, blocks follow the paths section in table order, the closing text ends it.
void ExpectGameLayout(const ReadBack& a) {
    const auto verified = VerifyArchive(a.path);
    EXPECT_EQ(verified.errors + verified.warnings, 0u)
        << (verified.findings.empty() ? "" : verified.findings[0].text);
    // The string needs its length given, because it starts with two zero bytes.
    EXPECT_EQ(a.bytes.substr(0, 12), std::string("\0\0SQUARESOFT", 12));
    EXPECT_EQ(a.bytes.substr(a.bytes.size() - 14), "FINAL FANTASY7");
    std::size_t covered = 0;
    for (const auto& [first, count] : a.lookup) {
        covered += count;
    }
    // Each entry is checked below to lie in its slot's run. With the counts adding up to the
    // number of entries, the runs can then neither overlap nor reach over strangers.
    EXPECT_EQ(covered, a.entries.size());
    std::size_t next = a.pathsEnd;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const auto& e = a.entries[i];
        const int slot = layout::LookupSlot(e.name);
        // A negative slot turned into std::size_t would index far outside `lookup`, so this has to
        // end the check.
        ASSERT_GE(slot, 0) << e.name;
        const auto [first, count] = a.lookup[std::size_t(slot)];
        // Runs count from 1: first 2 and count 3 cover the entries with index 1 to 3.
        EXPECT_TRUE(first >= 1 && i + 1 >= first && i + 1 < first + count) << e.name;
        EXPECT_EQ(e.flag, 14);
        EXPECT_EQ(std::size_t(e.offset), next) << e.name;
        // A block is 20 bytes of name, 4 of length, then the data, and the next block follows
        // without a gap.
        next = std::size_t(e.offset) + 24 + e.data.size();
    }
    // Only the 14 bytes of closing text may follow the last block.
    EXPECT_EQ(next + 14, a.bytes.size());
}

// `dir` has to stay the first member, since the two paths are built from it. The input folder is
// created but the archive is not, so a test can tell a refused pack by the missing file.
struct Work {
    TempFolder dir;
    fs::path in = dir / "in";
    fs::path archive = dir / "packed.lgp";
    Work() { fs::create_directory(in); }
};

TEST(PackArchive, LaysOutFoldersGroupsAndSlotsAsTheGamesArchives) {
    Work w;
    const std::string big = Pattern(70000, 'w');
    Put(w.in, "b1.tex", "b1");
    Put(w.in, "ba.p", "ba");
    Put(w.in, "1b", "digit first");
    Put(w.in, "BB.tex", "upper");
    Put(w.in, "empty.dat");
    // This name occurs once, so its folder is not stored: the archive gives plain "uniq.tex"
    // below.
    Put(w.in, "sub/deep/uniq.tex", "unique in a subfolder");
    Put(w.in, "ff7/data/aero/wind_1.p", big);
    Put(w.in, "bio/wind_1.p", "bio");
    Put(w.in, "summon/ifrit/WIND_1.P", "ifrit");
    Put(w.in, "wind_1.p", "top");

    const auto r = PackArchive(w.in, w.archive);
    ASSERT_EQ(r.status, PackStatus::Ok) << r.subject;
    EXPECT_EQ(r.count, 10u);
    // The sizes in the order of the files' slots do not matter here, only their sum; the empty
    // file adds nothing.
    EXPECT_EQ(r.total, std::int64_t(2 + 2 + 11 + 5 + 21 + big.size() + 3 + 5 + 3));

    const ReadBack a(w.archive);
    ExpectGameLayout(a);
    // By slot ("1b", "b1" and "bb" share one: digits and letters map to the same values),
    // then lower-cased name, then name, then folder.
    EXPECT_EQ(a.Names(), (std::vector<std::string>{"ba.p", "1b", "b1.tex", "BB.tex", "empty.dat",
                                                   "uniq.tex", "summon/ifrit/WIND_1.P", "wind_1.p",
                                                   "bio/wind_1.p", "ff7/data/aero/wind_1.p"}));
    // The run starts at the second entry and holds three: "1b", "b1.tex" and "BB.tex".
    EXPECT_EQ(a.lookup[std::size_t(layout::LookupSlot("bb"))], std::make_pair(2u, 3u));
    // The four wind_1.p files, letter case aside, make up the one group.
    EXPECT_EQ(a.groups, 1u);
    EXPECT_EQ(a.entries[7].group, 0u); // directly in the folder: no record
    EXPECT_EQ(a.entries[6].data, "ifrit");
    EXPECT_TRUE(a.entries[9].data == big);

    // The listing gives the same rows, empty file included.
    auto listed = ListArchive(w.archive);
    ASSERT_EQ(listed.status, Status::Ok);
    ASSERT_EQ(listed.entries.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(listed.entries[i].Name, a.entries[i].name);
        // StartPosition is the offset of the block header, not of the data 24 bytes after it.
        EXPECT_EQ(listed.entries[i].StartPosition, a.entries[i].offset);
        EXPECT_EQ(std::size_t(listed.entries[i].Size), a.entries[i].data.size());
    }
}

TEST(PackArchive, NamesAreWrittenInCodePage1252) {
    Work w;
    Put(w.in, "caf\xC3\xA9.tex", "e acute");
    Put(w.in, "\xC5\x93uvre/\xE2\x82\xAC.p"); // never a name: "€" has no slot
    EXPECT_EQ(PackArchive(w.in, w.archive).status, PackStatus::NameNoSlot);
    // The whole folder goes, so that the next pack meets only names that have a slot.
    fs::remove_all(w.in / U8Path("\xC5\x93uvre"));
    Put(w.in, "x/caf\xC3\xA9.tex", "twin");
    Put(w.in, "\xC5\x93uvre/caf\xC3\xA9.tex", "oe");
    ASSERT_EQ(PackArchive(w.in, w.archive).status, PackStatus::Ok);
    const ReadBack a(w.archive);
    // The folder is converted like the name: "œ" becomes the single byte 0x9C. The file at the top
    // has no record and so no folder in front.
    EXPECT_EQ(a.Names(),
              (std::vector<std::string>{"caf\xE9.tex", "x/caf\xE9.tex", "\x9Cuvre/caf\xE9.tex"}));
}

TEST(PackArchive, AnOrderListKeepsItsOrderAndRepacksByteForByte) {
    Work w;
    for (const char* name : {"zz.tex", "za.p", "aa", "ab", "b1", "bb", "c/dup.p", "d/dup.p"}) {
        Put(w.in, name, std::string(name) + " bytes");
    }
    PackOptions options;
    options.useOrder = true;
    // Whole slot runs in any order of slots; "b1"'s run gets "bb" behind it.
    options.order = {"zz.tex", "d/dup.p", "c/dup.p", "b1", "aa"};
    ASSERT_EQ(PackArchive(w.in, w.archive, options).status, PackStatus::Ok);
    const ReadBack a(w.archive);
    ExpectGameLayout(a);
    EXPECT_EQ(a.Names(), (std::vector<std::string>{"zz.tex", "d/dup.p", "c/dup.p", "b1", "bb", "aa",
                                                   "ab", "za.p"}));

    // Extract it, pack what came out in its own order: the same bytes.
    Work again;
    auto listed = ListArchive(w.archive);
    ASSERT_EQ(listed.status, Status::Ok);
    const auto extracted = ExtractRun(w.archive, listed.entries, again.in);
    ASSERT_EQ(extracted.status, Status::Ok);
    // These names are plain ASCII, so the archive's bytes serve as UTF-8 order lines as they are.
    options.order = a.Names();
    ASSERT_EQ(PackArchive(again.in, again.archive, options).status, PackStatus::Ok);
    EXPECT_EQ(ReadBytes(again.archive), a.bytes);
}

TEST(PackArchive, RepacksAnArchiveWrittenByteByByteInSlotOrderToTheSameBytes) {
    // "ab.p" in slot 2, "b.tex" in slot 30, "zz" in slot 776; no paths; blocks back to back.
    LgpWriter original;
    // Slot s lies at 97 + 4 * s, with the run's start first and its count 2 bytes later. The
    // blocks follow from 3699: 24 + 1 bytes lead to 3724, the empty entry's 24 to 3748, and 24 + 5
    // to 3777, where the closing text stands.
    original.Header(3)
        .Entry(1, "ab.p", 3699)
        .Entry(2, "b.tex", 3724)
        .Entry(3, "zz", 3748)
        .Int16(97 + 2 * 4, 1)
        .Int16(97 + 2 * 4 + 2, 1)
        .Int16(97 + 30 * 4, 2)
        .Int16(97 + 30 * 4 + 2, 1)
        .Int16(97 + 776 * 4, 3)
        .Int16(97 + 776 * 4 + 2, 1)
        .Block(3699, "ab.p", "x")
        .Block(3724, "b.tex", "")
        .Block(3748, "zz", "hello")
        .Bytes(3777, "FINAL FANTASY7");
    Work w;
    original.Save(w.dir / "original.lgp");
    auto listed = ListArchive(w.dir / "original.lgp");
    ASSERT_EQ(listed.status, Status::Ok);
    ASSERT_EQ(ExtractRun(w.dir / "original.lgp", listed.entries, w.in).status, Status::Ok);
    PackOptions options;
    options.useOrder = true;
    options.order = {"ab.p", "b.tex", "zz"};
    ASSERT_EQ(PackArchive(w.in, w.archive, options).status, PackStatus::Ok);
    EXPECT_EQ(ReadBytes(w.archive), original.Contents());
}

TEST(PackArchive, RoundTripsOfGameLikeArchives) {
    const std::vector<std::pair<const char*, SyntheticArchive (*)(const fs::path&)>> archives = {
        {"synthetic", [](const fs::path& p) { return WriteSyntheticArchive(p, 500, 3 << 20, 7); }},
        {"magic-like", [](const fs::path& p) { return WriteMagicLikeArchive(p, 600, 120, 7); }},
    };
    for (const auto& [what, write] : archives) {
        SCOPED_TRACE(what);
        Work w;
        const fs::path original = w.dir / "original.lgp";
        write(original);
        auto listed = ListArchive(original);
        ASSERT_EQ(listed.status, Status::Ok);
        ASSERT_EQ(ExtractRun(original, listed.entries, w.in).status, Status::Ok);
        // No order list here, so the packer picks its own order, and the rows are compared below
        // without regard to it.
        ASSERT_EQ(PackArchive(w.in, w.archive).status, PackStatus::Ok);
        ExpectGameLayout(ReadBack(w.archive));

        // The same rows: Names with their folders, and sizes.
        auto repacked = ListArchive(w.archive);
        ASSERT_EQ(repacked.status, Status::Ok);
        auto rows = [](const std::vector<LGPEntry>& entries) {
            // Keyed by folder and name, the map compares equal for two listings in different
            // order.
            std::map<std::string, std::int32_t> sizes;
            for (const auto& e : entries) {
                sizes[ShownName(e)] = e.Size;
            }
            return sizes;
        };
        EXPECT_EQ(rows(repacked.entries), rows(listed.entries));
        const fs::path out = w.dir / "out";
        fs::create_directory(out);
        ASSERT_EQ(ExtractRun(w.archive, repacked.entries, out).status, Status::Ok);
        for (const auto& e : listed.entries) {
            // ShownName is in code page 1252 and has to be converted before it can name a file on
            // disk.
            const auto at = PathFromCp1252(ShownName(e));
            ASSERT_TRUE(ReadBytes(out / at) == ReadBytes(w.in / at)) << ShownName(e);
        }

        // Written in slot order as the game's archives are, it repacks in its own order to
        // the same bytes.
        PackOptions options;
        options.useOrder = true;
        for (const auto& e : listed.entries) {
            // Order lines are UTF-8, while the listing gives code page 1252.
            options.order.push_back(Utf8FromCp1252(ShownName(e)));
        }
        const fs::path again = w.dir / "again.lgp";
        // Packs the files that came out of the repacked archive, so the bytes have been through
        // two extractions and two packs when they are compared with the original.
        ASSERT_EQ(PackArchive(out, again, options).status, PackStatus::Ok);
        EXPECT_TRUE(ReadBytes(again) == ReadBytes(original));
    }
}

// `subject` is the path the result has to name, or null where only the status is checked. An empty
// `order` means that the pack runs without an order list.
struct Refusal {
    const char* what;
    std::vector<const char*> files;
    PackStatus status;
    const char* subject;
    std::vector<const char*> order = {};
    bool posixOnly = false; // a Windows folder cannot hold these files
};

TEST(PackArchive, RefusesWhatTheArchiveCannotHoldAndLeavesTheTargetAlone) {
    // The cases about a folder also hold a second a.p: a folder is stored only for a name that
    // occurs more than once. In the last case "a1" and "ab" share a slot, and the order puts "c"
    // between them, which would break the slot's run in two.
    const std::vector<Refusal> cases = {
        {"21-byte name",
         {"ok.p", "abcdefghijklmnopq.tex"},
         PackStatus::NameTooLong,
         "abcdefghijklmnopq.tex"},
        {"dot first", {".hidden"}, PackStatus::NameNoSlot, ".hidden"},
        {"bad first", {"!bang.p"}, PackStatus::NameNoSlot, "!bang.p"},
        {"bad second", {"a!.p"}, PackStatus::NameNoSlot, "a!.p"},
        {"not in 1252", {"a\xE2\x98\x83.tex"}, PackStatus::NotInCodePage, "a\xE2\x98\x83.tex"},
        {"case twins", {"a.tex", "A.TEX"}, PackStatus::CaseTwins, "a.tex", {}, true},
        {"case twins outside ASCII",
         {"caf\xC3\xA9.tex", "CAF\xC3\x89.TEX"},
         PackStatus::CaseTwins,
         "caf\xC3\xA9.tex",
         {},
         true},
        {"case twins in folders", {"x/a.p", "X/A.P"}, PackStatus::CaseTwins, "x/a.p", {}, true},
        {"trailing dot twins", {"a.p.", "a.p"}, PackStatus::CaseTwins, "a.p.", {}, true},
        {"trailing space", {"a.p "}, PackStatus::NameBadCharacter, "a.p ", {}, true},
        {"refused by Windows", {"ab?.p"}, PackStatus::NameBadCharacter, "ab?.p", {}, true},
        {"device name", {"con.tex"}, PackStatus::NameBadCharacter, "con.tex", {}, true},
        {"control byte", {"ab\x01.p"}, PackStatus::NameBadCharacter, "ab\x01.p", {}, true},
        {"unsafe folder", {"x/a.p", "b:c/a.p"}, PackStatus::NameBadCharacter, "b:c/a.p", {}, true},
        {"folder too long",
         {"f/a.p", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"
                   "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/a.p"},
         PackStatus::FolderTooLong,
         nullptr},
        {"order twice", {"a.p"}, PackStatus::OrderTwice, "a.p", {"a.p", "a.p"}},
        {"order splits a slot",
         {"a1", "ab", "c"},
         PackStatus::OrderSplitsSlot,
         "ab",
         {"a1", "c", "ab"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Work w;
#ifdef _WIN32
        if (c.posixOnly) {
            continue;
        }
#endif
        for (const char* f : c.files) {
            Put(w.in, f, f);
        }
        WriteBytes(w.archive, "old archive");
        PackOptions options;
        options.useOrder = !c.order.empty();
        options.order.assign(c.order.begin(), c.order.end());
        const auto r = PackArchive(w.in, w.archive, options);
        EXPECT_EQ(r.status, c.status);
        if (c.subject != nullptr) {
            // Of two twins either may be found first, so the expected path may stand in `subject`
            // or in `other`.
            EXPECT_TRUE(r.subject == c.subject || r.other == c.subject) << r.subject;
        }
        EXPECT_EQ(ReadBytes(w.archive), "old archive");
        // The exact set of names also catches a temporary file left beside the target.
        EXPECT_EQ(FilesIn(w.dir.Path()), (std::set<std::string>{"in", "packed.lgp"}));
    }
}

TEST(PackArchive, OrderLinesOfFilesNoLongerThereAreLeftOut) {
    Work w;
    Put(w.in, "a.p", "a");
    Put(w.in, "c.p", "c");
    PackOptions options;
    options.useOrder = true;
    options.order = {"c.p", "gone.p", "a.p", "sub/gone.tex"};
    const auto r = PackArchive(w.in, w.archive, options);
    ASSERT_EQ(r.status, PackStatus::Ok);
    // Lines without a file are reported in list order and do not fail the pack. The remaining
    // lines still decide the order, so c.p comes first.
    EXPECT_EQ(r.leftOut, (std::vector<std::string>{"gone.p", "sub/gone.tex"}));
    const auto listed = ListArchive(w.archive);
    ASSERT_EQ(listed.entries.size(), 2u);
    EXPECT_EQ(listed.entries[0].Name, "c.p");
}

TEST(PackArchive, TheInputFolderItselfIsNoSubject) {
    Work w;
    auto r = PackArchive(w.dir / "missing", w.archive);
    EXPECT_EQ(r.status, PackStatus::FolderMissing);
    EXPECT_EQ(r.subject, "");
    // A plain file in place of the folder exists but cannot be walked, so it gets a different
    // status from a missing one.
    WriteBytes(w.dir / "file", "x");
    r = PackArchive(w.dir / "file", w.archive);
    EXPECT_EQ(r.status, PackStatus::FolderUnreadable);
    EXPECT_EQ(r.subject, "");
    EXPECT_FALSE(fs::exists(w.archive));
}

TEST(PackArchive, CaseTwinsPackWhenAllowed) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows folder cannot hold both";
#else
    Work w;
    Put(w.in, "rtaa", "lower");
    Put(w.in, "RTAA", "upper");
    PackOptions options;
    options.allowCaseTwins = true;
    ASSERT_EQ(PackArchive(w.in, w.archive, options).status, PackStatus::Ok);
    // Lower-cased, both names are equal, so the plain byte order decides, and "R" (0x52) comes
    // before "r" (0x72).
    EXPECT_EQ(ReadBack(w.archive).Names(), (std::vector<std::string>{"RTAA", "rtaa"}));
#endif
}

TEST(PackArchive, AFileThatChangesWhilePackingFailsTheRun) {
    // Cut short, or grown, after the walk took its length; a large one is copied apart.
    for (const std::string& now :
         {std::string("cut"), std::string("second, and more"), std::string(100000, 'g')}) {
        SCOPED_TRACE(now.size());
        Work w;
        Put(w.in, "a.p", "first");
        // The 100,000-byte replacement needs a large file to start with, so that both lengths are
        // above 65,536 and the separate copy is used. The other two change 6 bytes to 3 and to 16.
        Put(w.in, "b.p", now.size() > 65536 ? std::string(90000, 's') : "second");
        WriteBytes(w.archive, "old archive");
        PackCallbacks callbacks;
        callbacks.beforeEntry = [&](std::size_t index, std::size_t, const std::string& relative) {
            // Index 1 is b.p, since its slot comes after that of a.p. By then a.p has had its
            // turn, so the failure comes in the middle of the pack.
            if (index == 1) {
                WriteBytes(w.in / U8Path(relative), now);
            }
        };
        const auto r = PackArchive(w.in, w.archive, {}, callbacks);
        EXPECT_EQ(r.status, PackStatus::ReadFailed);
        EXPECT_EQ(r.subject, "b.p");
        EXPECT_EQ(ReadBytes(w.archive), "old archive");
        EXPECT_EQ(FilesIn(w.dir.Path()), (std::set<std::string>{"in", "packed.lgp"}));
    }
}

TEST(PackArchive, OfTwoFilesThatChangeTheFirstInTheArchiveIsNamed) {
    // The large one is copied while the small one after it is read.
    Work w;
    Put(w.in, "a.p", std::string(90000, 's'));
    Put(w.in, "b.p", "second");
    PackCallbacks callbacks;
    callbacks.beforeEntry = [&](std::size_t, std::size_t, const std::string& relative) {
        // Each file is replaced just before its turn, so both fail. The failure of b.p may be seen
        // first, but the result has to name a.p.
        WriteBytes(w.in / U8Path(relative), std::string(100000, 'g'));
    };
    const auto r = PackArchive(w.in, w.archive, {}, callbacks);
    EXPECT_EQ(r.status, PackStatus::ReadFailed);
    EXPECT_EQ(r.subject, "a.p");
    // There was no archive before, so nothing but the input folder may remain.
    EXPECT_EQ(FilesIn(w.dir.Path()), (std::set<std::string>{"in"}));
}

TEST(PackArchive, AStoppedPackLeavesTheTargetAsItWas) {
    Work w;
    Put(w.in, "a.p", "first");
    Put(w.in, "b.p", "second");
    WriteBytes(w.archive, "old archive");
    std::size_t asked = 0;
    PackCallbacks callbacks;
    // Answers yes on the second question. The count of 2 checked below also shows that nothing is
    // asked again after a yes.
    callbacks.cancelled = [&] { return ++asked == 2; }; // after the first file is in
    const auto r = PackArchive(w.in, w.archive, {}, callbacks);
    EXPECT_EQ(r.status, PackStatus::Cancelled);
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(ReadBytes(w.archive), "old archive");
    EXPECT_EQ(FilesIn(w.dir.Path()), (std::set<std::string>{"in", "packed.lgp"}));
}

TEST(PackArchive, RefusesATargetAmongItsInputsAndALinkToAFolder) {
    Work w;
    Put(w.in, "a.p", "input");
    Put(w.in, "b.p", "other");
    // Writing the target would destroy an input, so this has to be refused before a.p is touched.
    auto r = PackArchive(w.in, w.in / "a.p");
    EXPECT_EQ(r.status, PackStatus::TargetIsInput);
    EXPECT_EQ(ReadBytes(w.in / "a.p"), "input");
    std::error_code ec;
    // The hard link is the same file under a path outside the input folder, so comparing paths
    // would not find it. Where links cannot be made, this part is skipped.
    fs::create_hard_link(w.in / "b.p", w.dir / "link.lgp", ec);
    if (!ec) {
        EXPECT_EQ(PackArchive(w.in, w.dir / "link.lgp").status, PackStatus::TargetIsInput);
        EXPECT_EQ(ReadBytes(w.in / "b.p"), "other");
    }
    // "elsewhere" was never created; a folder link that leads nowhere is refused just the same.
    fs::create_directory_symlink(w.dir / "elsewhere", w.in / "dirlink", ec);
    if (!ec) {
        r = PackArchive(w.in, w.archive);
        EXPECT_EQ(r.status, PackStatus::NotAFile);
        EXPECT_EQ(r.subject, "dirlink");
    }
    EXPECT_FALSE(fs::exists(w.archive));
}

// The pack reads only inside its folder, on every route: a link to a folder, outside or a
// loop back, is refused at once; a link to a file packs the file; a subfolder swapped for a
// link while packing fails the pack instead of packing the other folder's files.
TEST(PackArchive, ReadsOnlyInsideItsFolder) {
    for (const char* link : {"outside", "loop"}) {
        SCOPED_TRACE(link);
        Work w;
        Put(w.in, "a.p", "input");
        Put(w.dir / "outside", "secret.p", "secret");
        // The loop leads back to the input folder itself, so a walk that followed it would not
        // end.
        const fs::path to = std::string(link) == "loop" ? w.in : w.dir / "outside";
        if (std::error_code error = MakeSymlink(to, w.in / "linked")) {
            GTEST_SKIP() << "no links here: " << error.message();
        }
        const auto r = PackArchive(w.in, w.archive);
        EXPECT_EQ(r.status, PackStatus::NotAFile);
        EXPECT_EQ(r.subject, "linked");
        // RemoveLink returns an error code, so false means that the link is gone.
        EXPECT_FALSE(RemoveLink(w.in / "linked")); // a loop would keep the clean-up going
        EXPECT_FALSE(fs::exists(w.archive));
    }
    {
        Work w;
        Put(w.dir / "outside", "shared.p", "shared bytes");
        ASSERT_FALSE(MakeSymlink(w.dir / "outside" / "shared.p", w.in / "shared.p"));
        const auto r = PackArchive(w.in, w.archive);
        ASSERT_EQ(r.status, PackStatus::Ok) << r.subject;
        const auto listed = ListArchive(w.archive);
        ASSERT_EQ(listed.entries.size(), 1u);
        // "shared bytes" has 12 bytes: the size is that of the file behind the link, not of the
        // link.
        EXPECT_EQ(listed.entries[0].Size, 12);
    }
    Work w;
    for (const char* name : {"sub/a.p", "sub/b.p", "other/a.p", "other/b.p"}) {
        // The files hold "sub" or "oth", equal in length, so a check of lengths alone would not
        // notice files from the other folder.
        Put(w.dir.Path(), name, std::string(name).substr(0, 3));
    }
    // "other" has no such file, so in/sub/only.p exists only as long as the real folder is in its
    // place.
    Put(w.dir.Path(), "sub/only.p");
    fs::rename(w.dir / "sub", w.in / "sub");
    ASSERT_FALSE(MakeSymlink(w.dir / "other", w.dir / "link"));
    PackCallbacks callbacks;
    std::error_code swapped;
    callbacks.beforeEntry = [&](std::size_t index, std::size_t, const std::string&) {
        // The walk is over and no file has been read yet: the packer knows the paths, and now
        // "sub" leads to the folder outside.
        if (index == 0) {
            swapped = ExchangePaths(w.in / "sub", w.dir / "link", w.in / "sub" / "only.p");
        }
    };
    const auto r = PackArchive(w.in, w.archive, {}, callbacks);
    // Without a swap the pack would meet nothing unusual, so a failed exchange must not pass for a
    // result.
    ASSERT_FALSE(swapped) << swapped.message();
    EXPECT_EQ(r.status, PackStatus::ReadFailed);
    EXPECT_FALSE(fs::exists(w.archive));
}

TEST(PackArchive, RefusesAnArchivePastThirtyTwoBitOffsetsBeforeWriting) {
    Work w;
    Put(w.in, "a.p", "small");
    std::error_code ec;
    WriteBytes(w.in / "huge.p", "");
    // 2,147,483,648 bytes, one more than a signed 32-bit length can hold. The file is only
    // stretched, not filled, which costs little room where sparse files exist.
    fs::resize_file(w.in / "huge.p", std::uintmax_t(1) << 31, ec); // sparse where it can be
    if (ec) {
        GTEST_SKIP() << "no file of 2 GiB here";
    }
    const auto r = PackArchive(w.in, w.archive);
    EXPECT_EQ(r.status, PackStatus::TooLarge);
    // The file that goes past the limit is named, not the small one before it.
    EXPECT_EQ(r.subject, "huge.p");
    EXPECT_FALSE(fs::exists(w.archive));
}

#ifndef _WIN32 // the rule is the same everywhere; 65,536 files take long under Wine
TEST(PackArchive, RefusesMoreEntriesThanSixteenBitIndicesHold) {
    Work w;
    for (int i = 0; i < 65536; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        // The unnamed stream creates an empty file and closes it at once, so no handles pile up.
        std::ofstream(w.in / name);
    }
    const auto r = PackArchive(w.in, w.archive);
    EXPECT_EQ(r.status, PackStatus::TooManyEntries);
    EXPECT_FALSE(fs::exists(w.archive));
    // One file less gives 65,535 entries. Lookup runs count from 1, so that is the highest entry
    // number 16 bits can hold, and the pack has to succeed.
    fs::remove(w.in / "f0");
    EXPECT_EQ(PackArchive(w.in, w.archive).status, PackStatus::Ok);
    EXPECT_EQ(ListArchive(w.archive).entries.size(), 65535u);
}

// True once an output file writes beside its target as it goes, so that a full disk
// shows before the target is touched.
bool OutputWritesBesideTarget(const fs::path& folder) {
    auto out = tesserine::OutputFile::Create(folder / "probe");
    // The folder has to be empty before the call, and the count is taken while the output is still
    // open.
    return out.IsOpen() && FilesIn(folder).size() == 1;
}

TEST(PackArchive, AFullDiskLeavesTheTargetAndNoTemporaryFile) {
    Work w;
    const fs::path small = w.dir / "small";
    fs::create_directory(small);
    // Mounting needs rights that a normal user lacks, hence the skip. Only the target is on the 1
    // MiB file system; the input stays outside.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    // Declared after `w` and so destroyed before it: the file system is gone when the temporary
    // folder is removed. MNT_DETACH detaches it even if something in it is still in use.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    // The probe has to come before packed.lgp is written, while the folder is empty.
    if (!OutputWritesBesideTarget(small)) {
        GTEST_SKIP() << "the output file does not write beside its target yet";
    }
    // 2 MiB cannot fit into 1 MiB, so the write must fail on the way.
    Put(w.in, "big.tex", Pattern(2 << 20, 'b'));
    WriteBytes(small / "packed.lgp", "old archive");
    const auto r = PackArchive(w.in, small / "packed.lgp");
    EXPECT_EQ(r.status, PackStatus::WriteFailed);
    EXPECT_EQ(ReadBytes(small / "packed.lgp"), "old archive");
    EXPECT_EQ(FilesIn(small), (std::set<std::string>{"packed.lgp"}));
}
#endif

TEST(PackClosingText, CountsFilesAndBytes) {
    EXPECT_EQ(PackClosingText(2000, 268435456, 1.5),
              "2000 files (268,435,456 bytes) packed in 1.5s");
    // A total of 0 shows as "0" here, unlike in the closing text of an extraction, which leaves
    // the digits out.
    EXPECT_EQ(PackClosingText(0, 0, 0), "0 files (0 bytes) packed in 0s");
}

TEST(ReadOrderList, TakesUtf8LinesWithoutBlanksMarkOrCarriageReturns) {
    TempFolder dir;
    // The literal is split after the mark because "a" is a hex digit and would be read as part of
    // \xBF. The last line has no line end and still counts.
    WriteBytes(dir / "order.txt", "\xEF\xBB\xBF"
                                  "a.p\r\n\nsub/caf\xC3\xA9.tex\nlast");
    std::vector<std::string> names;
    ASSERT_EQ(ReadOrderList(dir / "order.txt", names), PackStatus::Ok);
    EXPECT_EQ(names, (std::vector<std::string>{"a.p", "sub/caf\xC3\xA9.tex", "last"}));
    EXPECT_EQ(ReadOrderList(dir / "none.txt", names), PackStatus::OrderUnreadable);
    // A folder is unreadable as a list, though opening it may succeed on some systems.
    EXPECT_EQ(ReadOrderList(dir.Path(), names), PackStatus::OrderUnreadable);
#ifndef _WIN32
    // Neither waits for a writer nor reads without end.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadOrderList(dir / "fifo", names), PackStatus::OrderUnreadable);
    EXPECT_EQ(ReadOrderList("/dev/zero", names), PackStatus::OrderUnreadable);
#endif
}

// The read-back that stands between a written archive and the target's name: each wrong
// byte it is meant to see fails it, and so does a plan whose folders the written paths
// section does not give.
TEST(PackCheck, PassesTheWrittenArchiveAndFailsEachWrongWrite) {
    // x.p occurs twice and gets two path records; y.p occurs once and gets none.
    packplan::Plan plan = testplan::Planned({"a/x.p", "b/x.p", "y.p"});
    // Lay has to run first: the written bytes and the positions below come from the offsets and
    // the head it fills in.
    ASSERT_EQ(packplan::Lay(plan).status, PackStatus::Ok);
    const std::string good = testplan::WrittenAsPlanned(plan);
    TempFolder dir;
    WriteBytes(dir / "good.lgp", good);
    // The undamaged file has to pass, or the failures below would prove nothing.
    EXPECT_TRUE(packplan::CheckWritten(dir / "good.lgp", plan));

    // The records stand at the end of the head, so two record sizes back from it is the first byte
    // of the first folder.
    const std::size_t paths = plan.head.size() - 2 * layout::kPathRecordSize;
    const auto second = static_cast<std::size_t>(plan.items[1].offset);
    // Each case names one position to damage in a copy of the good bytes; npos stands for the end
    // of the file instead of a byte. The offset case uses the second entry, and the length case
    // its block.
    testplan::ExpectEachDamageFails(
        dir.Path(), good,
        {
            {"a name in the table", std::size_t(layout::kHeaderSize) + 1},
            {"an offset in the table", std::size_t(layout::kHeaderSize + layout::kEntrySize) + 20},
            {"a folder in the paths section", paths},
            {"a block header's length", second + std::size_t(layout::kNameSize)},
            {"the terminator", good.size() - 1},
            {"the end", std::string::npos},
        },
        [&](const fs::path& bad) { return packplan::CheckWritten(bad, plan); });
    // Now the file is good and the plan differs, in one folder only, so the check must compare the
    // stored folders with the plan and not just look for sound records.
    packplan::Plan other = plan;
    other.items[0].folder = "c";
    EXPECT_FALSE(packplan::CheckWritten(dir / "good.lgp", other));
}

} // namespace
