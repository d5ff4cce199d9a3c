/*
 * Checks both directions of the window settings. Two tests write raw registry text and compare
 * what reading makes of it; the third stores a struct and compares the raw text left behind. They
 * work through the RegistryTest fixture and create the settings key before the first write.
 * Reading takes the screen size because the fallback place is worked out from it.
 */
#include "RegistryFixture.h"

#include "settings/WindowSettings.h"
#include "settings/modRegistry.h"

#include <gmock/gmock.h>

namespace tesserine::settings::testing {
namespace {

using ::testing::ElementsAre;

// The expected fallback place centres the fallback size here: left (19200 - 6825) / 2 = 6187.5,
// top (15360 - 7935) / 2 = 3712.5.
constexpr ScreenSize kScreen{19200, 15360};

using WindowSettingsTest = RegistryTest;

TEST_F(WindowSettingsTest, TheLoadFallsBackWhereTheStartUpCouldNotRepair) {
    CreateRegistryKey(SettingsKey);
    struct Case {
        const wchar_t *left, *top, *height, *width;
        double x, y, h, w;
    };
    // A height of 7695 is kept while 7694 becomes 7935, so the fallback height lies above the
    // lower limit.
    const Case cases[] = {
        {L"100", L"200", L"7695", L"6825", 100, 200, 7695, 6825},
        {L"0", L"Error", L"7694", L"6824", 6187.5, 3712.5, 7935, 6825},
        {L".5", L"-3", L"", L"abc", 6187.5, 3712.5, 7935, 6825},
    };
    for (const Case& c : cases) {
        // All four values are overwritten in each round, so nothing from the previous row can leak
        // into the next.
        WriteSetting(names::Left, c.left);
        WriteSetting(names::Top, c.top);
        WriteSetting(names::Height, c.height);
        WriteSetting(names::Width, c.width);
        const WindowSettings s = ReadWindowSettings(kScreen);
        EXPECT_EQ(s.left, c.x) << c.left;
        EXPECT_EQ(s.top, c.y) << c.top;
        EXPECT_EQ(s.height, c.h) << c.height;
        EXPECT_EQ(s.width, c.w) << c.width;
    }
}

TEST_F(WindowSettingsTest, StoredErrorCountsAsMissing) {
    CreateRegistryKey(SettingsKey);
    for (const wchar_t* name : {names::Standard, names::Address, names::Status, names::View,
                                names::Maximized, names::Associate, names::OpenDir}) {
        WriteSetting(name, std::wstring(kFailedRead));
    }
    // The failed-read text and the empty piece between the bars must both drop out without ending
    // the list.
    WriteSetting(names::Recent, L"a.lgp|Error||b.lgp");
    const WindowSettings s = ReadWindowSettings(kScreen);
    EXPECT_TRUE(s.standardBand && s.addressBand && s.statusBar);
    EXPECT_FALSE(s.maximized || s.associate);
    EXPECT_EQ(s.view, 3);
    EXPECT_THAT(s.recent, ElementsAre(L"a.lgp", L"b.lgp"));
    EXPECT_EQ(OpenFolder(), L"");
    EXPECT_EQ(ExtractFolder(), L""); // never written
}

TEST_F(WindowSettingsTest, TheUnloadStoresThePlaceOnlyInTheNormalState) {
    CreateRegistryKey(SettingsKey);
    WindowSettings s;
    s.left = 1500;
    s.top = 750.5;
    s.height = 8000;
    s.width = 12000;
    s.view = 1;
    s.addressBand = false;
    // One more than is kept: the ninth is dropped on storing.
    s.recent = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};
    WriteWindowSettings(s, WindowState::Normal);
    EXPECT_EQ(ReadSetting(names::Left), L"1500");
    EXPECT_EQ(ReadSetting(names::Top), L"750.5");
    EXPECT_EQ(ReadSetting(names::Maximized), L"0");
    EXPECT_EQ(ReadSetting(names::View), L"1");
    EXPECT_EQ(ReadSetting(names::Address), L"0");
    EXPECT_EQ(ReadSetting(names::Recent), L"1|2|3|4|5|6|7|8");

    // A stored 9 would show below; the old 1500 must survive a maximized unload.
    s.left = 9;
    WriteWindowSettings(s, WindowState::Maximized);
    EXPECT_EQ(ReadSetting(names::Left), L"1500");
    EXPECT_EQ(ReadSetting(names::Maximized), L"1");
    s.view = 2;
    // Minimized leaves the earlier maximized flag alone, yet the view is still stored.
    WriteWindowSettings(s, WindowState::Minimized);
    EXPECT_EQ(ReadSetting(names::Maximized), L"1");
    EXPECT_EQ(ReadSetting(names::View), L"2");
}

} // namespace
} // namespace tesserine::settings::testing
