// Entry names in code page 1252 on every platform.
#include "archive/Names.h"

#include <gtest/gtest.h>

#include <string>

using namespace tesserine::archive;

namespace {

TEST(Names, CodePage1252EverywhereAndBack) {
    EXPECT_EQ(Utf8FromCp1252("caf\xE9 \x80\x9F"), "caf\u00e9 \u20ac\u0178");
    // This includes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which code page 1252 leaves undefined; they
    // too must come back unchanged.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        std::string back;
        ASSERT_TRUE(Cp1252FromUtf8(Utf8FromCp1252(one), back)) << b;
        EXPECT_EQ(back, one) << b;
        ASSERT_TRUE(Cp1252FromWide(WideFromCp1252(one), back)) << b;
        EXPECT_EQ(back, one) << b;
    }
    std::string out;
    // Refused are a character without a 1252 byte, a lead byte with nothing after it, and a bare
    // 1252 "é", which in UTF-8 opens a three-byte sequence.
    EXPECT_FALSE(Cp1252FromUtf8("\u65e5", out));
    EXPECT_FALSE(Cp1252FromUtf8("\xC3", out));
    EXPECT_FALSE(Cp1252FromUtf8("\xE9", out));
}

} // namespace
