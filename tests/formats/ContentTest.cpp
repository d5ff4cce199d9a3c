/*
 * Tests how raw bytes are sorted into texture, text or data, how lines are counted and how the
 * result is worded. Inputs are built in memory, with a texture from BuildTex, and sit close to the
 * limits where the answer changes.
 */
#include "TexWriter.h"
#include "formats/Content.h"

#include <gtest/gtest.h>

#include <string>

using namespace tesserine::formats;

namespace {

// Passes the length along with the pointer, so zero bytes inside the string count too.
Bytes Of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(ReadsAsText, PrintableCp1252TabsAndLineEnds) {
    // Both strings are 4,096 bytes long, and 95 % of that is 3,891.2. So 3,892 printable bytes are
    // enough and 3,891 are not.
    const std::string controls95 = std::string(3892, 'a') + std::string(204, '\x01');
    const std::string controls96 = std::string(3891, 'a') + std::string(205, '\x01');
    // Two cases differ on purpose: a zero byte rules out text even at offset 10,000, while other
    // control bytes behind the first 4,096 do not count.
    struct Case {
        const char* what;
        std::string bytes;
        bool text;
    } cases[] = {
        {"plain", "hello\tworld\r\n", true},
        {"1252 letters", "caf\xE9 \x80 \xFF\n", true},
        {"empty", "", false},
        {"a NUL far behind the sample", std::string(10000, 'x') + '\0', false},
        {"95 % printable", controls95, true},
        {"just under 95 %", controls96, false},
        {"unassigned 1252 bytes", std::string(100, '\x81'), false},
        {"only the first 4 KiB count", std::string(4096, 'a') + std::string(4096, '\x02'), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadsAsText(Of(c.bytes)), c.text) << c.what;
    }
}

TEST(CountLines, LineEndsAndAnOpenLastLine) {
    EXPECT_EQ(CountLines(Of("")), 0u);
    EXPECT_EQ(CountLines(Of("a")), 1u);
    EXPECT_EQ(CountLines(Of("a\n")), 1u);
    // CR LF is one line end, and a lone CR or LF is one as well: a, b, c and the empty line make
    // 4.
    EXPECT_EQ(CountLines(Of("a\r\nb\rc\n\n")), 4u);
    EXPECT_EQ(CountLines(Of("a\nb")), 2u);
}

TEST(Describe, TextureTextAndData) {
    tesserine::testkit::TexSpec spec;
    spec.colours = {0xFF000000};
    spec.pixels = std::string(4, '\0');
    const std::string tex = tesserine::testkit::BuildTex(spec);
    EXPECT_EQ(Describe(KindOf(Of(tex))), "TEX 2 x 2, 8-bit, 1 palette");
    std::string text;
    // More than 999 lines, so that the thousands separator shows; the one-line case below covers
    // the singular.
    for (int i = 0; i < 1234; ++i) {
        text += "line\n";
    }
    EXPECT_EQ(Describe(KindOf(Of(text))), "text, 1,234 lines");
    EXPECT_EQ(Describe(KindOf(Of("one"))), "text, 1 line");
    EXPECT_EQ(Describe(KindOf(Of(std::string(5000, '\0')))), "data, 5,000 bytes");
    EXPECT_EQ(Describe(KindOf(Of(""))), "data, 0 bytes");
    // A texture-looking start that does not fit its length is data.
    EXPECT_EQ(KindOf(Of(tex.substr(0, tex.size() - 1))).kind, ContentKind::Data);
}

} // namespace
