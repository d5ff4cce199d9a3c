// Names, wildcard patterns and filter texts against rows, with Windows' letter case.
#include "archive/Archive.h"
#include "archive/NamePattern.h"

#include <gtest/gtest.h>

using namespace tesserine::archive;

namespace {

LGPEntry Row(std::string name, std::string folder = {}) {
    LGPEntry row;
    row.Name = std::move(name);
    row.Folder = std::move(folder);
    return row;
}

TEST(NamePattern, MatchesNameOrFolderAndNameAsWindowsComparesLetters) {
    struct Case {
        const char* pattern;
        const char* folder;
        const char* name;
        bool names;
        bool matches;
    };
    const Case cases[] = {
        {"A.TEX", "", "a.tex", true, true},
        {"a.tex", "", "A.TEX", true, true},
        {"a.te", "", "a.tex", false, false},
        {"wind_1.p", "aero", "WIND_1.P", true, true},
        {"AERO/wind_1.p", "aero", "wind_1.p", true, true},
        {"aero/wind_1.p", "aero/x", "wind_1.p", false, false},
        {"*.tex", "", "x.TEX", false, true},
        {"*.tex", "", "x.tex.bak", false, false},
        {"*.TEX", "ff7/battle", "x.tex", false, true},
        {"aero/*", "aero", "wind_1.p", false, true},
        {"aero/*", "aerox", "wind_1.p", false, false},
        {"*/ifrit/*", "summon/ifrit", "a.p", false, true}, // "*" spans "/"
        {"a*", "aero", "b.p", false, true},                // by its folder/name
        {"?.p", "", "x.p", false, true},
        {"?.p", "", ".p", false, false},
        {"?.p", "", "xy.p", false, false},
        {"*", "", "", false, true},
        {"", "", "", true, true},
        {"a**b*c", "", "aXbYbZc", false, true},
        {"*a*a*a*a*b", "", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
        // Letters outside ASCII fold as Windows folds them: é/É, š/Š, ÿ/Ÿ, œ/Œ, ž/Ž.
        {"CAF\xC9.TEX", "", "caf\xE9.tex", true, true},
        {"\x8A\x9F\x8C\x8E", "", "\x9A\xFF\x9C\x9E", true, true},
        {"*\xC9*", "", "caf\xE9.tex", false, true},
        {"\xF7", "", "\xD7", false, false}, // ÷ and × are no letters
        {"\xDF", "", "SS", false, false},   // ß has no upper case of its own
        // "*" and "?" in a Name are characters of it when the text names it exactly.
        {"a*.tex", "", "a*.tex", true, true},
        {"what?", "", "what?", true, true},
        {"what?", "", "whatx", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " against " + c.folder + "|" + c.name);
        const NamePattern pattern(c.pattern);
        EXPECT_EQ(pattern.Names(c.folder, c.name), c.names);
        EXPECT_EQ(pattern.Matches(c.folder, c.name), c.matches);
    }
}

TEST(NamePattern, FilterShowsPartsOfTheShownNameOrWildcardMatches) {
    const LGPEntry rows[] = {Row("wind_1.p", "ff7/aero"), Row("FIRE.TEX"), Row("caf\xE9.p")};
    auto shown = [&](const char* text) {
        std::string which;
        for (const auto& row : rows) {
            which += NamePattern(text).Shows(row) ? '1' : '0';
        }
        return which;
    };
    EXPECT_EQ(shown(""), "111");
    EXPECT_EQ(shown("aero/w"), "100"); // across the folder's end
    EXPECT_EQ(shown("7/"), "100");
    EXPECT_EQ(shown("e.t"), "010");
    EXPECT_EQ(shown("\xC9"), "001");
    EXPECT_EQ(shown(".P"), "101");
    EXPECT_EQ(shown("*.p"), "101");
    EXPECT_EQ(shown("fire"), "010");
    EXPECT_EQ(shown("fire*"), "010");
    EXPECT_EQ(shown("ire*"), "000"); // a pattern matches the whole name
    EXPECT_EQ(shown("wind_1.p.x"), "000");
}

TEST(SelectByName, ExactNamesFirstThenWildcardsInRowOrder) {
    const std::vector<LGPEntry> rows = {Row("a*.tex"),      Row("abc.tex"), Row("x.p", "bio"),
                                        Row("X.P", "aero"), Row("x.p"),     Row("what.tex")};
    struct Case {
        std::vector<const char*> patterns;
        std::vector<std::size_t> rows;
        std::vector<std::size_t> counts;
    };
    const Case cases[] = {
        {{"a*.tex"}, {0}, {1}},      // the entry of that exact Name, not every a*.tex
        {{"A*.TEX"}, {0}, {1}},      // letter case aside, still exact
        {{"ab*.tex"}, {1}, {1}},     // no such Name: the wildcards match
        {{"*.tex"}, {0, 1, 5}, {3}}, // no such Name
        {{"x.p"}, {2, 3, 4}, {3}},   // with or without the folder
        {{"aero/x.p"}, {3}, {1}},    // only that folder's
        {{"bio/*"}, {2}, {1}},       //
        {{"nope", "x.p", "*.q"}, {2, 3, 4}, {0, 3, 0}},
        {{"x.p", "X.P"}, {2, 3, 4}, {3, 3}}, // rows picked twice show once
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<NamePattern> patterns;
        std::string trace;
        for (const char* p : c.patterns) {
            patterns.emplace_back(p);
            trace += std::string(p) + " ";
        }
        SCOPED_TRACE(trace);
        const NameSelection selection = SelectByName(rows, patterns);
        EXPECT_EQ(selection.rows, c.rows);
        EXPECT_EQ(selection.counts, c.counts);
    }
}

TEST(SelectByName, ALongListOfNamesAgainstManyRows) {
    std::vector<LGPEntry> rows;
    std::vector<NamePattern> patterns;
    for (int i = 0; i < 20000; ++i) {
        const std::string number = std::to_string(i);
        rows.push_back(Row(std::string("e").append(number).append(".tex"), i % 2 ? "f" : ""));
        if (i % 4 == 0) {
            patterns.emplace_back(std::string("E").append(number).append(".TEX"));
        }
    }
    const NameSelection selection = SelectByName(rows, patterns);
    ASSERT_EQ(selection.rows.size(), 5000u);
    EXPECT_EQ(selection.rows[1], 4u);
    EXPECT_EQ(selection.counts, std::vector<std::size_t>(5000, 1));
}

} // namespace
