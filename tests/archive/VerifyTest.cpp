#include "archive/Archive.h"
#include "archive/Layout.h"
#include "archive/Verify.h"

#include "GameArchive.h"
#include "LgpWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tesserine::archive;
using namespace tesserine::testkit;

namespace {

// Slots in table order: aa.tex 1, ab.p 2, then the two wind_1.p (669) in their folders.
GameArchive Base() {
    return BuildGameArchive({{"aa.tex", "", "hello"},
                             {"ab.p", "", "world!"},
                             {"wind_1.p", "ff7/aero", "A"},
                             {"wind_1.p", "ff7/bio", "BB"}});
}

std::string Describe(const VerifyResult& r) {
    std::string out;
    for (const auto& f : r.findings) {
        out += std::string(SeverityText(f.severity)) + " #" + std::to_string(f.index) + " " +
               f.entry + ": " + f.text + "\n";
    }
    return out;
}

class VerifyTest : public ::testing::Test {
protected:
    VerifyResult Verify(const LgpWriter& w) {
        w.Save(dir_ / "a.lgp");
        return VerifyArchive(dir_ / "a.lgp");
    }
    TempFolder dir_;
};

TEST_F(VerifyTest, GameLikeArchivesHaveNoFindings) {
    auto clean = Base();
    auto r = Verify(clean.writer);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_TRUE(r.findings.empty()) << Describe(r);
    EXPECT_EQ(VerifyClosingText(r, "a.lgp"), "0 errors, 0 warnings, 0 notes in a.lgp");

    // Runs out of slot order, and a slot's run away from its neighbours, as other packers
    // write them: every entry still lies in its slot's run.
    auto peer = BuildGameArchive({{"wind_1.p", "", "1"},
                                  {"zz.tex", "", "22"},
                                  {"aa.tex", "", "333"},
                                  {"aa2.tex", "", "4"},
                                  {"_x", "", ""}});
    r = Verify(peer.writer);
    EXPECT_TRUE(r.findings.empty()) << Describe(r);

    WriteMagicLikeArchive(dir_ / "magic.lgp", 5252, 1224, 5);
    r = VerifyArchive(dir_ / "magic.lgp");
    EXPECT_TRUE(r.findings.empty()) << Describe(r);

    for (std::size_t count : {std::size_t(1), std::size_t(2000), std::size_t(65535)}) {
        WriteSyntheticArchive(dir_ / "s.lgp", count, count * 40, 5);
        r = VerifyArchive(dir_ / "s.lgp");
        EXPECT_TRUE(r.findings.empty()) << count << "\n" << Describe(r);
    }
}

TEST_F(VerifyTest, EachDamageGivesItsFinding) {
    namespace L = layout;
    struct Case {
        const char* name;
        std::function<LgpWriter()> build;
        Severity severity;
        std::int64_t index; // -1 for the archive
        const char* text;   // part of the finding's text
    };
    auto with = [](std::function<void(GameArchive&)> damage) {
        return [damage] {
            auto a = Base();
            damage(a);
            return a.writer;
        };
    };
    auto of = [](std::vector<GameEntry> entries, bool paths = true) {
        return [entries, paths] { return BuildGameArchive(entries, paths).writer; };
    };
    const Case cases[] = {
        {"short header", [] { return LgpWriter().Bytes(0, "abc"); }, Severity::Error, -1,
         "too short for the 16-byte header"},
        {"creator",
         with([](GameArchive& a) { a.writer.Bytes(0, std::string("PEERTOOL\0\0\0\0", 12)); }),
         Severity::Note, -1, "SQUARESOFT"},
        {"negative count", with([](GameArchive& a) { a.writer.Int32(12, -3); }), Severity::Error,
         -1, "-3 is negative"},
        {"count past the file", with([](GameArchive& a) { a.writer.Int32(12, 100000); }),
         Severity::Error, -1, "the table of 100,000 entries needs"},
        {"more than 65,535", with([](GameArchive& a) { a.writer.Int32(12, 65536); }),
         Severity::Error, -1, "not an LGP archive: the table of 65,536 entries needs"},
        {"no entries", [] { return BuildGameArchive({}).writer; }, Severity::Note, -1,
         "holds no entries"},
        {"offset in the table", with([](GameArchive& a) { a.writer.Int32(16 + 20, 20); }),
         Severity::Error, 0, "offset 20 lies inside the header or the table"},
        {"offset in the lookup",
         with([](GameArchive& a) { a.writer.Int32(16 + 20, std::int32_t(a.lookupAt + 8)); }),
         Severity::Error, 0, "lies inside the lookup table"},
        {"negative offset", with([](GameArchive& a) { a.writer.Int32(16 + 27 + 20, -7); }),
         Severity::Error, 1, "offset -7 is negative"},
        {"block beyond the file",
         with([](GameArchive& a) { a.writer.Int32(16 + 27 + 20, 1000000); }), Severity::Error, 1,
         "starts past the end of the file"},
        {"data cut", with([](GameArchive& a) { a.writer.Resize(a.offsets[3] + 25); }),
         Severity::Error, 3, "runs past the end of the file"},
        {"negative length", with([](GameArchive& a) { a.writer.Int32(a.offsets[1] + 20, -5); }),
         Severity::Error, 1, "length -5 is negative"},
        {"overlap", with([](GameArchive& a) { a.writer.Int32(a.offsets[1] + 20, 6 + 10); }),
         Severity::Error, 2, "overlaps the block of entry 1 (ab.p)"},
        {"overlaps of one cause",
         with([](GameArchive& a) { a.writer.Int32(a.offsets[1] + 20, 6 + 30); }), Severity::Error,
         1,
         "(4,017 to 4,076) runs past its neighbour's, entry 2 (ff7/aero/wind_1.p); 1 entry after "
         "it overlaps too"},
        {"shared block",
         with([](GameArchive& a) { a.writer.Int32(16 + 27 + 20, std::int32_t(a.offsets[0])); }),
         Severity::Warning, 1, "shares its data block"},
        {"data no entry points at",
         with([](GameArchive& a) { a.writer.Int32(a.offsets[0] + 20, 3); }), Severity::Note, -1,
         "(2 bytes) belong to no entry"},
        {"block name", with([](GameArchive& a) { a.writer.Bytes(a.offsets[1], "zz.p"); }),
         Severity::Warning, 1, "block header names it \"zz.p\""},
        {"block name case", with([](GameArchive& a) { a.writer.Bytes(a.offsets[1], "AB.P"); }),
         Severity::Note, 1, "(letter case differs)"},
        {"outside its slot", with([](GameArchive& a) { a.writer.Int16(a.SlotAt(1) + 2, 0); }),
         Severity::Error, 0, "outside its lookup slot 1: the game may not find aa.tex"},
        {"empty lookup", with([](GameArchive& a) {
             a.writer.Bytes(a.lookupAt, std::string(L::kLookupTableSize, '\0'));
         }),
         Severity::Error, -1, "lookup table is empty"},
        {"slot claims others", with([](GameArchive& a) { a.writer.Int16(a.SlotAt(2) + 2, 2); }),
         Severity::Warning, 2, "lookup slot 2 claims it, but its name belongs in slot 669"},
        {"slot past the table", with([](GameArchive& a) { a.writer.Int16(a.SlotAt(669) + 2, 5); }),
         Severity::Error, -1, "claims entries 4 to 6, past the table"},
        {"lookup cut", with([](GameArchive& a) { a.writer.Resize(a.lookupAt + 100); }),
         Severity::Error, -1, "the lookup table"},
        {"no slot", of({{".hidden", "", "x"}}), Severity::Warning, 0,
         "no lookup slot: the game may not find .hidden"},
        {"peer run not contiguous",
         of({{"aa.tex", "", "1"}, {"zz.tex", "", "2"}, {"ab.tex", "", "3"}, {"aa2", "", "4"}}),
         Severity::Error, 3, "outside its lookup slot 1"},
        {"group past the count", with([](GameArchive& a) { a.writer.Int16(16 + 27 * 2 + 25, 5); }),
         Severity::Error, 2, "carries group 5, but the paths section has 1"},
        {"group without record", with([](GameArchive& a) { a.writer.Int16(16 + 25, 1); }),
         Severity::Error, 0, "no record of that group points at it"},
        {"record at the wrong entry",
         with([](GameArchive& a) { a.writer.Int16(a.records[1] + L::kFolderSize, 1); }),
         Severity::Warning, 1, "a record of group 1 points at it, but it carries no group"},
        {"record past the table",
         with([](GameArchive& a) { a.writer.Int16(a.records[1] + L::kFolderSize, 99); }),
         Severity::Error, -1, "points at entry 99, past the table"},
        {"two records of one entry",
         with([](GameArchive& a) { a.writer.Int16(a.records[0] + L::kFolderSize, 3); }),
         Severity::Warning, 3, "more than one record of group 1 points at it"},
        {"paths into the data", with([](GameArchive& a) { a.writer.Int16(a.pathsAt, 3); }),
         Severity::Error, -1, "does not end before the data"},
        {"no paths section", of({{"aa.tex", "", "x"}}, false), Severity::Note, -1,
         "no paths section"},
        {"same name", of({{"aa.tex", "", "x"}, {"aa.tex", "", "y"}}), Severity::Warning, 1,
         "same Name as entry 0 (aa.tex)"},
        {"case twins", of({{"rtaa", "", "x"}, {"RTAA", "", "y"}}), Severity::Warning, 1,
         "differs only in letter case from entry 0 (rtaa)"},
        {"case twins in 1252", of({{"caf\xE9", "", "x"}, {"CAF\xC9", "", "y"}}), Severity::Warning,
         1, "differs only in letter case"},
        {"device name", of({{"aux.tex", "", "x"}}), Severity::Warning, 0, "not a safe file name"},
        {"character Windows refuses", of({{"a?b", "", "x"}}), Severity::Warning, 0,
         "not a safe file name"},
        {"trailing dot twin", of({{"ab.tex", "", "x"}, {"ab.tex.", "", "y"}}), Severity::Warning, 1,
         "one file name on Windows with entry 0 (ab.tex)"},
        {"unsafe folder", of({{"a1", "../up", "x"}, {"a1", "ok", "y"}}), Severity::Warning, 0,
         "its folder \"../up\" is not a safe folder"},
        {"absolute folder", of({{"a1", "/etc", "x"}, {"a1", "ok", "y"}}), Severity::Warning, 0,
         "its folder \"/etc\" is not a safe folder"},
        {"no terminator", with([](GameArchive& a) { a.writer.Resize(a.writer.Size() - 14); }),
         Severity::Note, -1, "FINAL FANTASY7"},
    };
    for (const auto& c : cases) {
        const auto r = Verify(c.build());
        EXPECT_EQ(r.status, Status::Ok) << c.name;
        const bool found = std::any_of(r.findings.begin(), r.findings.end(), [&](const Finding& f) {
            return f.severity == c.severity && f.index == c.index &&
                   f.text.find(c.text) != std::string::npos;
        });
        EXPECT_TRUE(found) << c.name << ":\n" << Describe(r);
    }
}

// Whatever records the paths section holds, a finding names its entry as the listing does.
TEST_F(VerifyTest, FindingsNameEntriesAsTheListingShowsThem) {
    const std::string magic = "ff7/data/battle/magic/";
    const std::vector<LgpWriter::PathRecord> others = {{"bio", 1}, {"x", 2}, {"y", 4}};
    auto group = [&](std::vector<LgpWriter::PathRecord> records) {
        records.insert(records.end(), others.begin(), others.end());
        return std::vector<std::vector<LgpWriter::PathRecord>>{records};
    };
    const struct {
        const char* name;
        std::vector<std::vector<LgpWriter::PathRecord>> groups;
        const char* shown;   // entry 0 as listed
        const char* finding; // on entry 0
    } cases[] = {
        {"an empty record behind the folder",
         group({{magic + "aero", 0}, {"summon/ifrit", 0}, {"", 0}}), "summon/ifrit/wind_1.p",
         "record 3 of group 1 points at it with an empty folder text"},
        {"a hostile folder", group({{"..", 0}, {"C:", 0}, {"", 0}}), "C:/wind_1.p",
         "its folder \"C:\" is not a safe folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Verify(MagicLikeArchive(c.groups));
        const auto listed = ListArchive(dir_ / "a.lgp");
        ASSERT_EQ(listed.status, Status::Ok);
        EXPECT_EQ(ShownName(listed.entries[0]), c.shown);
        for (const auto& f : r.findings) {
            if (f.index >= 0) {
                EXPECT_EQ(f.entry, ShownName(listed.entries.at(std::size_t(f.index)))) << f.text;
            }
        }
        EXPECT_TRUE(std::any_of(r.findings.begin(), r.findings.end(), [&](const Finding& f) {
            return f.severity == Severity::Warning && f.index == 0 &&
                   f.text.find(c.finding) != std::string::npos;
        })) << Describe(r);
    }
}

TEST_F(VerifyTest, FindingsNameEntriesByFolderAndComeErrorsFirst) {
    auto a = Base();
    a.writer.Bytes(a.offsets[3], "other");                  // warning on entry 3
    a.writer.Int16(a.SlotAt(669) + 2, 1);                   // error on entry 3
    a.writer.Bytes(0, std::string("PEERTOOL\0\0\0\0", 12)); // note on the archive
    auto r = Verify(a.writer);
    ASSERT_EQ(r.findings.size(), 3u) << Describe(r);
    EXPECT_EQ(r.findings[0].severity, Severity::Error);
    EXPECT_EQ(r.findings[0].entry, "ff7/bio/wind_1.p");
    EXPECT_EQ(r.findings[0].text, "it lies outside its lookup slot 669: the game may not find "
                                  "ff7/bio/wind_1.p");
    EXPECT_EQ(r.findings[1].severity, Severity::Warning);
    EXPECT_EQ(r.findings[2].severity, Severity::Note);
    EXPECT_EQ(r.findings[2].index, -1);
    EXPECT_EQ(VerifyClosingText(r, "m.lgp"), "1 error, 1 warning, 1 note in m.lgp");
    EXPECT_EQ(VerifyClosingText(r, std::wstring_view(L"\u65e5.lgp")),
              L"1 error, 1 warning, 1 note in \u65e5.lgp");

    // An empty folder text in an entry's last record leaves it the folder of the one before,
    // as in the listing.
    a = Base();
    a.writer.Int16(a.records[1] + layout::kFolderSize, 2);
    a.writer.Bytes(a.records[1], std::string(layout::kFolderSize, '\0'));
    r = Verify(a.writer);
    const auto listed = ListArchive(dir_ / "a.lgp");
    ASSERT_EQ(listed.status, Status::Ok);
    ASSERT_FALSE(r.findings.empty());
    for (const auto& f : r.findings) {
        if (f.index >= 0) {
            EXPECT_EQ(f.entry, ShownName(listed.entries.at(std::size_t(f.index)))) << f.text;
        }
    }

    EXPECT_EQ(VerifyArchive(dir_ / "missing.lgp").status, Status::OpenFailed);
}

// One cause, one finding: it comes first with the count of the problems it stands for, and
// what follows from it is left out.
TEST_F(VerifyTest, FindingsThatFollowFromOneCauseAreReportedOnce) {
    std::vector<GameEntry> entries;
    for (int k = 0; k < 40; ++k) {
        entries.push_back({"e" + std::to_string(100 + k) + ".p", "", std::string(50, 'x')});
    }
    auto a = BuildGameArchive(entries);

    // One length field grown over every block behind it.
    auto grown = a;
    grown.writer.Int32(grown.offsets[11] + 20, 2100);
    grown.writer.Bytes(grown.offsets[2], "E102.P"); // a note that does not follow from it
    auto r = Verify(grown.writer);
    ASSERT_EQ(r.errors, 1u) << Describe(r);
    EXPECT_EQ(r.findings[0].index, 11);
    EXPECT_EQ(r.findings[0].cause, "overlap");
    EXPECT_EQ(r.findings[0].count, 28u);
    EXPECT_NE(r.findings[0].text.find("runs past its neighbour's, entry 12 (e112.p); 27 entries "
                                      "after it overlap too"),
              std::string::npos)
        << r.findings[0].text;
    EXPECT_EQ(r.notes, 1u) << Describe(r);

    // Cut in the data of entry 30: one finding for the lot, no note on the closing text.
    auto cut = a;
    cut.writer.Resize(cut.offsets[30] + 30);
    r = Verify(cut.writer);
    ASSERT_EQ(r.findings.size(), 1u) << Describe(r);
    EXPECT_EQ(r.findings[0].severity, Severity::Error);
    EXPECT_EQ(r.findings[0].index, -1);
    EXPECT_EQ(r.findings[0].cause, "truncated");
    EXPECT_EQ(r.findings[0].count, 10u);
    EXPECT_EQ(r.findings[0].text, "the archive ends at byte " +
                                      AddCommas(double(cut.offsets[30] + 30)) +
                                      "; entries from index 30 on lie beyond it");

    // A text file, and an archive-like file none of whose blocks names its entry.
    std::string text;
    for (int line = 0; line < 100; ++line) {
        text += "Some words of a text file, line " + std::to_string(line) + ".\n";
    }
    auto nameless = a;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        nameless.writer.Bytes(nameless.offsets[k], "other.p");
    }
    for (const LgpWriter& w : {LgpWriter().Bytes(0, text), nameless.writer}) {
        r = Verify(w);
        ASSERT_FALSE(r.findings.empty());
        EXPECT_EQ(r.errors, 1u) << Describe(r);
        EXPECT_EQ(r.warnings, 0u) << Describe(r);
        EXPECT_EQ(r.findings[0].text.rfind("not an LGP archive: ", 0), 0u) << Describe(r);
        EXPECT_EQ(r.findings[0].cause, "not-lgp");
    }
}

} // namespace
