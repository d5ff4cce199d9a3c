/*
 * Checks the settings from their text forms up to a whole program start. NumberText and
 * LeadingNumber convert window measures, and JoinRecent and SplitRecent convert the list of recent
 * files. DecideRepairs takes the texts read at startup and returns the writes needed, without
 * touching the registry, so its rules can be tested with made-up screens and folders. The
 * PrepareSettings tests then run the same rules against the real registry and screen. Texts are
 * passed by position, so their order has to match the kSettings table.
 */
#include "RegistryFixture.h"

#include "settings/Association.h"
#include "settings/ProgramPath.h"
#include "settings/Settings.h"
#include "settings/modRegistry.h"
#include "ui/WindowHelpers.h"

#include <gmock/gmock.h>

#include <cmath>
#include <optional>

namespace tesserine::settings::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(NumberTextTest, ShortestSinglePrecisionText) {
    // Numbers keep seven significant digits: 1234567.5 becomes 1234568, and 16777216, with eight
    // digits before the point, switches to an exponent. The zero before the point is dropped, and
    // negative zero loses its sign.
    const std::pair<double, const wchar_t*> cases[] = {
        {0.5, L".5"},
        {3127.5, L"3127.5"},
        {-0.5, L"-.5"},
        {-412.5, L"-412.5"},
        {6825, L"6825"},
        {1500, L"1500"},
        {10800, L"10800"},
        {250000, L"250000"},
        {16777216, L"1.677722E+07"},
        {0, L"0"},
        {-0.0, L"0"},
        {0.1, L".1"},
        {1234567.5, L"1234568"},
        {1.0 / 3, L".3333333"},
        {16777217, L"1.677722E+07"},
        {0.00001, L"1E-05"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(NumberText(value), text) << value;
    }
}

TEST(LeadingNumberTest, TakesTheLeadingDecimalNumber) {
    // Reading stops at the first character that no longer fits, so a comma ends the number and
    // "10334,9" gives 10334. An exponent without digits is ignored, while a number too large for a
    // double gives 0 instead of infinity.
    const std::pair<const wchar_t*, double> cases[] = {
        {L"6187.5", 6187.5}, {L"Error", 0},  {L"", 0},       {L"-20", -20},       {L".5", 0.5},
        {L"-.5", -0.5},      {L"12abc", 12}, {L"1e3", 1000}, {L"1e", 1},          {L"2E+x", 2},
        {L"+3", 3},          {L" 7", 7},     {L"abc1", 0},   {L".", 0},           {L"-", 0},
        {L"1.5.5", 1.5},     {L"1e999", 0},  {L"-1e999", 0}, {L"10334,9", 10334},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(LeadingNumber(text), value) << text;
    }
}

TEST(NumberTextTest, HalvesReadBackExactly) {
    // Centring a window can end in a half. 123456.5 uses exactly the seven digits that NumberText
    // keeps; one more digit before the point would lose the half.
    for (double value : {3712.5, -0.5, 0.5, 6187.5, 123456.5}) {
        EXPECT_EQ(LeadingNumber(NumberText(value)), value);
    }
}

TEST(RecentTest, JoinsTheFirstEight) {
    // An empty list is stored as a lone separator, which is also the default of "Recent" and
    // splits back into no entries.
    EXPECT_EQ(JoinRecent({}), L"|");
    EXPECT_EQ(JoinRecent({L""}), L"|");
    EXPECT_EQ(JoinRecent({L"C:\\a.lgp"}), L"C:\\a.lgp");
    EXPECT_EQ(JoinRecent({L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"}),
              L"1|2|3|4|5|6|7|8");
}

TEST(RecentTest, SplitSkipsEmptyPiecesAndError) {
    EXPECT_THAT(SplitRecent(L"C:\\a.lgp||D:\\b c.lgp"), ElementsAre(L"C:\\a.lgp", L"D:\\b c.lgp"));
    EXPECT_THAT(SplitRecent(L"|"), IsEmpty());
    // "Error" is what reading a missing value gives, so it must not turn up as a file in the list.
    EXPECT_THAT(SplitRecent(L"Error"), IsEmpty());
    EXPECT_THAT(SplitRecent(L""), IsEmpty());
    EXPECT_THAT(SplitRecent(L"|a|Error|b|"), ElementsAre(L"a", L"b"));
    // Reading keeps every piece, beyond eight too.
    EXPECT_EQ(SplitRecent(L"1|2|3|4|5|6|7|8|9|10").size(), 10u);
}

TEST(SettingsTableTest, EveryFixedDefaultSurvivesItsOwnRule) {
    // A repaired value must not be repaired again at the next start, except "Width",
    // whose default lies below the smallest width kept.
    StartupTexts texts;
    for (std::size_t i = 0; i < kStartupCount; ++i) {
        // Settings without a fixed default get "1", which serves as a present folder, an accepted
        // position and a valid switch alike.
        texts[i] = std::wstring(kSettings[i].defaultText.empty() ? L"1" : kSettings[i].defaultText);
    }
    // The callback for the game's folder may be null because "OpenDir" is present and so the
    // callback is not called.
    EXPECT_THAT(DecideRepairs(texts, {19200, 15360}, L"C:\\P", nullptr),
                ElementsAre(SettingWrite{L"Width", L"6825"}));
    EXPECT_EQ(FindSetting(L"Recent")->defaultText, L"|");
    EXPECT_EQ(FindSetting(L"Nope"), nullptr);
}

// The texts of a start where everything already holds an accepted value.
StartupTexts Settled() {
    // In table order: Associate, ExtractDir, OpenDir, Left, Top, Height, Width, Maximized, View,
    // Standard, Address, Status. Height and Width lie above their smallest kept values, 7695 and
    // 10335.
    return {L"0",     L"C:\\X\\", L"C:\\Y\\", L"100", L"200", L"8000",
            L"12000", L"0",       L"3",       L"1",   L"1",   L"1"};
}

StartupTexts With(const wchar_t* name, const std::wstring& text) {
    StartupTexts texts = Settled();
    for (std::size_t i = 0; i < kStartupCount; ++i) {
        // A name that is not in the table changes nothing, so a misspelt case that expects no
        // writes would still pass.
        if (std::wstring_view(kSettings[i].name) == name) {
            texts[i] = text;
        }
    }
    return texts;
}

// The unit is the twip, 1440 to the inch. At 96 dpi a pixel is 15 twips, so 1280 * 15 = 19200 and
// 1024 * 15 = 15360.
constexpr ScreenSize kScreen{19200, 15360}; // 1280 x 1024 at 96 dpi

TEST(RepairTest, FirstStartWritesEveryDefault) {
    StartupTexts texts; // every value missing
    // Left is (19200 - 6825) / 2 = 6187.5 and Top is (15360 - 7935) / 2 = 3712.5. "Associate" is
    // missing too but gets no write here, because the association step decides it.
    const auto writes = DecideRepairs(texts, kScreen, L"C:\\Tools\\Tess",
                                      [] { return std::wstring(L"C:\\Games\\FF7\\"); });
    EXPECT_THAT(writes,
                ElementsAre(SettingWrite{L"ExtractDir", L"C:\\Tools\\Tess\\"},
                            SettingWrite{L"OpenDir", L"C:\\Games\\FF7\\data"},
                            SettingWrite{L"Left", L"6187.5"}, SettingWrite{L"Top", L"3712.5"},
                            SettingWrite{L"Height", L"7935"}, SettingWrite{L"Width", L"6825"},
                            SettingWrite{L"Maximized", L"0"}, SettingWrite{L"View", L"3"},
                            SettingWrite{L"Standard", L"1"}, SettingWrite{L"Address", L"1"},
                            SettingWrite{L"Status", L"1"}));
}

TEST(RepairTest, EachRuleAtItsBoundary) {
    struct Case {
        const wchar_t* name;
        std::wstring read;
        std::vector<SettingWrite> writes;
    };
    // Positions are kept from 1 upwards with no upper limit, so 99999 stays. Switches and "View"
    // are compared as text, which is why "03" is replaced. Centring uses the default size, not the
    // stored one: with the settled width of 12000 the result is still 6187.5, not 3600.
    const Case cases[] = {
        {L"Left", L"0", {{L"Left", L"6187.5"}}},
        {L"Left", L"1", {}},
        {L"Left", L"-300", {{L"Left", L"6187.5"}}},
        {L"Left", L".99", {{L"Left", L"6187.5"}}},
        {L"Left", L"99999", {}},
        {L"Top", L"0", {{L"Top", L"3712.5"}}},
        {L"Top", L"1", {}},
        {L"Height", L"7694", {{L"Height", L"7935"}}},
        {L"Height", L"7695", {}},
        {L"Height", L"Error", {{L"Height", L"7935"}}},
        {L"Width", L"10334", {{L"Width", L"6825"}}},
        {L"Width", L"10335", {}},
        {L"Width", L"8000", {{L"Width", L"6825"}}},
        {L"Maximized", L"True", {{L"Maximized", L"0"}}},
        {L"Maximized", L"1", {}},
        {L"View", L"4", {{L"View", L"3"}}},
        {L"View", L"2", {}},
        {L"View", L"03", {{L"View", L"3"}}},
        {L"Standard", L"", {{L"Standard", L"1"}}},
        {L"Address", L"0", {}},
        {L"Status", L"yes", {{L"Status", L"1"}}},
        {L"ExtractDir", L"", {}},     // present, even empty: kept
        {L"Associate", L"maybe", {}}, // decided by the association step
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecideRepairs(With(c.name, c.read), kScreen, L"C:\\P", nullptr), c.writes)
            << c.name << " = " << c.read;
    }
}

TEST(RepairTest, OddScreenExtentsCentreOnAHalf) {
    StartupTexts texts = With(L"Left", L"0");
    texts[4] = L"0"; // "Top"
    // Both default sizes are odd, so odd extents give whole numbers: (19201 - 6825) / 2 = 6188.
    // The even extents below give halves, and a screen narrower than the window gives a negative
    // position: (6000 - 6825) / 2 = -412.5.
    EXPECT_THAT(DecideRepairs(texts, {19201, 15361}, L"C:\\P", nullptr),
                ElementsAre(SettingWrite{L"Left", L"6188"}, SettingWrite{L"Top", L"3713"}));
    EXPECT_THAT(DecideRepairs(texts, {6000, 7936}, L"C:\\P", nullptr),
                ElementsAre(SettingWrite{L"Left", L"-412.5"}, SettingWrite{L"Top", L".5"}));
}

TEST(RepairTest, FoldersWhenMissing) {
    int asked = 0;
    // Builds a callback that counts its calls, so the test can tell whether the game's folder was
    // asked for at all.
    auto appPath = [&](std::optional<std::wstring> text) {
        return [&asked, text] {
            ++asked;
            return text;
        };
    };
    StartupTexts missing = Settled();
    // Positions 1 and 2 are "ExtractDir" and "OpenDir". A missing text is nullopt, which differs
    // from an empty one: an empty folder is kept.
    missing[1] = missing[2] = std::nullopt;
    // A root folder already ends with its backslash.
    EXPECT_THAT(DecideRepairs(missing, kScreen, L"C:\\", appPath(L"D:\\Square\\FF7")),
                ElementsAre(SettingWrite{L"ExtractDir", L"C:\\"},
                            SettingWrite{L"OpenDir", L"D:\\Square\\FF7data"}));
    // Without the game's folder the program's own is used.
    EXPECT_THAT(DecideRepairs(missing, kScreen, L"C:\\Tess", appPath(std::nullopt)),
                ElementsAre(SettingWrite{L"ExtractDir", L"C:\\Tess\\"},
                            SettingWrite{L"OpenDir", L"C:\\Tess\\"}));
    EXPECT_EQ(asked, 2);
    // The game's key is read only when "OpenDir" is missing.
    DecideRepairs(Settled(), kScreen, L"C:\\Tess", appPath(L"D:\\"));
    EXPECT_EQ(asked, 2);
}

using PrepareSettingsTest = RegistryTest;

// The real screen differs from machine to machine, so the expected position is computed and not
// written out.
std::wstring Centred(double screenExtent, double window) {
    return NumberText((screenExtent - window) / 2);
}

TEST_F(PrepareSettingsTest, FirstStartWritesTheTwelveValues) {
    // False when a vendor key already exists. The expected "OpenDir" then follows what that
    // installation holds, or the program's own folder if it gives no path.
    const bool game = CreateGameKey(L"C:\\Games\\Final Fantasy VII\\");
    PrepareSettings(ui::PrimaryScreenSize());

    const ScreenSize screen = ui::PrimaryScreenSize();
    const std::wstring folder = WithBackslash(FolderOf(ExecutablePath()));
    const std::optional<std::wstring> appPath = ReadGameAppPath();
    // Twelve values are written. "Recent" stands last to show that the start leaves it missing, so
    // it reads as "Error".
    const std::pair<const wchar_t*, std::wstring> expected[] = {
        {L"Associate", L"0"},
        {L"ExtractDir", folder},
        {L"OpenDir", game       ? L"C:\\Games\\Final Fantasy VII\\data"
                     : !appPath ? folder
                                : *appPath + L"data"},
        {L"Left", Centred(screen.width, 6825)},
        {L"Top", Centred(screen.height, 7935)},
        {L"Height", L"7935"},
        {L"Width", L"6825"},
        {L"Maximized", L"0"},
        {L"View", L"3"},
        {L"Standard", L"1"},
        {L"Address", L"1"},
        {L"Status", L"1"},
        {L"Recent", L"Error"},
    };
    for (const auto& [name, text] : expected) {
        EXPECT_EQ(ReadSetting(name), text) << name;
    }
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L".lgp"));
    EXPECT_FALSE(raw::KeyExists(HKEY_CLASSES_ROOT, L"Tesserine"));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(PrepareSettingsTest, ScreenIsMeasuredInTwipsAtTheRealDpi) {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    // Multiplying first keeps the integer division exact for longer: at 168 dpi, 1440 / dpi alone
    // would be cut from 8.57 to 8.
    EXPECT_EQ(ui::PrimaryScreenSize().width, GetSystemMetrics(SM_CXSCREEN) * 1440 / dpi);
}

TEST_F(PrepareSettingsTest, LaterStartRepairsOnlyWhatIsOff) {
    CreateRegistryKey(SettingsKey);
    PrepareSettings(ui::PrimaryScreenSize());
    // Left, Width and View break their rules (below 1, below 10335, not an accepted view) and are
    // replaced. Top, ExtractDir and Recent must come through unchanged, even with the empty piece
    // in the list.
    WriteSetting(L"Left", L"-8");
    WriteSetting(L"Top", L"250");
    WriteSetting(L"Width", L"9000");
    WriteSetting(L"View", L"7");
    WriteSetting(L"ExtractDir", L"E:\\Out\\");
    WriteSetting(L"Recent", L"a||b");

    PrepareSettings(ui::PrimaryScreenSize());
    EXPECT_EQ(ReadSetting(L"Left"), Centred(ui::PrimaryScreenSize().width, 6825));
    EXPECT_EQ(ReadSetting(L"Top"), L"250");
    EXPECT_EQ(ReadSetting(L"Width"), L"6825");
    EXPECT_EQ(ReadSetting(L"View"), L"3");
    EXPECT_EQ(ReadSetting(L"ExtractDir"), L"E:\\Out\\");
    EXPECT_EQ(ReadSetting(L"Recent"), L"a||b");
}

TEST_F(PrepareSettingsTest, GameFolderWithBackslashGivesItsDataFolder) {
    // The expected folder can be checked just when the test owns the key; a real installation
    // would supply its own path.
    if (!CreateGameKey(L"C:\\Program Files\\Square Soft\\Final Fantasy VII\\")) {
        GTEST_SKIP() << "the game's key exists on this system";
    }
    EXPECT_EQ(ReadGameAppPath().value_or(L""),
              L"C:\\Program Files\\Square Soft\\Final Fantasy VII\\");
    PrepareSettings(ui::PrimaryScreenSize());
    EXPECT_EQ(ReadSetting(L"OpenDir"), L"C:\\Program Files\\Square Soft\\Final Fantasy VII\\data");
}

TEST_F(PrepareSettingsTest, RecentListRoundTrips) {
    CreateRegistryKey(SettingsKey);
    const std::vector<std::wstring> paths = {L"C:\\FF7\\data\\field\\flevel.lgp",
                                             L"D:\\With blanks\\char.lgp"};
    WriteSetting(L"Recent", JoinRecent(paths));
    EXPECT_EQ(SplitRecent(ReadSetting(L"Recent")), paths);
    // The empty list is stored as "|", so an emptied list overwrites the old entries and still
    // reads back as empty.
    WriteSetting(L"Recent", JoinRecent({}));
    EXPECT_THAT(SplitRecent(ReadSetting(L"Recent")), IsEmpty());
}

} // namespace
} // namespace tesserine::settings::testing
