/*
 * Checks the texts of the progress display as plain functions of their arguments, without a
 * terminal or a clock. The line is made of the count, the rate and the name and then cut to the
 * width; system errors are reduced to one line of text.
 */
#include "cli/Console.h"
#include "cli/Progress.h"

#include <gtest/gtest.h>

#include <system_error>

using tesserine::cli::ProgressText;
using tesserine::cli::RateText;
using tesserine::cli::SystemReason;

namespace {

TEST(Progress, LineHoldsTheCountTheRateAndTheNameWithinTheWidth) {
    struct Case {
        std::size_t index, total;
        double rate;
        std::string name;
        std::size_t columns;
        std::string line;
    };
    const std::string e = "\xC3\xA9"; // é in UTF-8: two bytes, one column
    // The index counts from 0 and is shown plus one, so 11 of 40 reads "12/40"; a rate of 0 is
    // left out. With 8 columns, 7 are usable: "1/1  " takes 5 and leaves room for two accented
    // letters, each kept whole. Widths of 1 and 0 both give an empty line, so taking one column
    // off must not wrap below zero.
    for (const Case& c : std::vector<Case>{
             {0, 40, 0, "aaaa.rsd", 80, "1/40  aaaa.rsd"},
             {11, 40, 3.4e6, "aaaa.rsd", 80, "12/40  3.4 MB/s  aaaa.rsd"},
             // 29 columns: the last one stays free, so that no terminal wraps.
             {11, 40, 3.4e6, "a-very-long-entry-name.tex", 30, "12/40  3.4 MB/s  a-very-long-"},
             {999, 1000, 0, "x", 5, "1000"},
             {0, 1, 0, e + e + e + e, 8, "1/1  " + e + e},
             {0, 1, 0, "x", 1, ""},
             {0, 1, 0, "x", 0, ""},
         }) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ProgressText(c.index, c.total, c.rate, c.name, c.columns), c.line);
    }
}

TEST(Progress, RateInDecimalUnits) {
    // The unit is chosen after rounding: 999.4 stays 999 B/s, but 999.6 would read 1000 and
    // becomes 1.0 KB/s. A decimal is shown only below ten units, also after rounding, so 9960
    // gives 10 KB/s and not 10.0.
    for (const auto& [rate, text] : std::vector<std::pair<double, std::string>>{
             {0, "0 B/s"},
             {850, "850 B/s"},
             {999.4, "999 B/s"},
             {999.6, "1.0 KB/s"},
             {9960, "10 KB/s"},
             {12345, "12 KB/s"},
             {3.4e6, "3.4 MB/s"},
             {999.6e3, "1.0 MB/s"},
             {2.5e12, "2.5 TB/s"},
         }) {
        EXPECT_EQ(RateText(rate), text) << rate;
    }
}

TEST(SystemReasonText, IsTheSystemsOwnTextOnOneLine) {
    EXPECT_EQ(SystemReason(std::make_error_code(std::errc::permission_denied)),
              "Permission denied");
    EXPECT_EQ(SystemReason(std::make_error_code(std::errc::no_space_on_device)),
              "No space left on device");
#ifdef _WIN32
    // FormatMessageW's text, without its full stop and line end.
    const std::string denied = SystemReason(std::error_code(5, std::system_category()));
    // The text follows the language of the system, so only its shape is checked.
    EXPECT_FALSE(denied.empty());
    EXPECT_EQ(denied.find_first_of(".\r\n"), std::string::npos) << denied;
#endif
}

} // namespace
