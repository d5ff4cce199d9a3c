/*
 * Pins the exact texts shown for a listing and at the end of a run: grouped digits, the file part
 * of a path, seconds with at most two decimals, and the sentence built from them.
 */
#include "archive/Archive.h"

#include <gtest/gtest.h>

using namespace tesserine::archive;

TEST(AddCommas, ExamplesTable) {
    struct Case {
        double number;
        const char* text;
    } cases[] = {{7, "7"},   {999, "999"},      {1000, "1,000"}, {2147483647, "2,147,483,647"},
                 {-1, "-1"}, {-5000, "-5,000"}, {0, ""},         {4294967294.0, "4,294,967,294"}};
    for (const auto& c : cases) {
        EXPECT_EQ(AddCommas(c.number), c.text) << c.number;
    }
}

// A forward slash is an ordinary character here, so such a path comes back whole.
TEST(GrabFilename, SplitsAtLastBackslashOnly) {
    EXPECT_EQ(GrabFilename(std::string_view("C:\\games\\data\\char.lgp")), "char.lgp");
    EXPECT_EQ(GrabFilename(std::string_view("char.lgp")), "char.lgp");
    EXPECT_EQ(GrabFilename(std::string_view("C:\\games\\")), "");
    EXPECT_EQ(GrabFilename(std::string_view("a/b/c.lgp")), "a/b/c.lgp");
    EXPECT_THROW(GrabFilename(std::string_view("")), std::invalid_argument);
}

// 0.125 and 0.375 are exact in binary and so true ties: they go to the even digits, 0.12 and 0.38.
TEST(FormatElapsed, RoundsHalfToEvenAndDropsTrailingZeros) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "0"},        {0.5, "0.5"}, {1.25, "1.25"}, {12.3, "12.3"}, {0.125, "0.12"},
                 {0.375, "0.38"}, {2.0, "2"},   {0.004, "0"},   {0.996, "1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatElapsed(c.seconds), c.text) << c.seconds;
    }
}

// AddCommas gives an empty text for 0, so nothing stands before "bytes".
TEST(ExtractClosingText, ZeroTotalLeavesNoDigits) {
    EXPECT_EQ(ExtractClosingText(2, 0, 0.5), "2 files ( bytes) extracted in 0.5s");
    EXPECT_EQ(ExtractClosingText(3, 1234567, 12), "3 files (1,234,567 bytes) extracted in 12s");
}
