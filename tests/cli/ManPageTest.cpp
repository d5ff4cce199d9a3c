/*
 * Builds the manual page from a command line without arguments and compares it with the parser's
 * own objects. Names, descriptions, synopses and option texts are taken from there, so a new
 * command is checked without a change here.
 */
#include "cli/Command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tesserine::cli;

namespace {

// Roff's hyphen: options in the page as \-\-name.
std::string RoffText(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A bare hyphen may be typeset as another character, which would spoil options copied from
        // the page.
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return out;
}

TEST(ManPage, DescribesEveryRegisteredCommandWithItsOptionsAndOperands) {
    ArgumentTexts none({});
    CommandLine line(none);
    const std::string page = ManPage(line);
    EXPECT_THAT(page, testing::StartsWith(".TH TESSERINE\\-CLI 1 "));
    EXPECT_THAT(page, testing::HasSubstr("\n.SH \"EXIT STATUS\"\n"));
    // Ties the parser's commands to the registered ones; without it the loop could pass over a
    // command that was never added.
    ASSERT_EQ(line.actions.size(), Commands().size());
    for (const auto& [command, action] : line.actions) {
        SCOPED_TRACE(command->get_name());
        EXPECT_THAT(page, testing::HasSubstr("\n.SS " + RoffText(command->get_name()) + "\n" +
                                             RoffText(command->get_description()) + "\n"));
        EXPECT_THAT(page, testing::HasSubstr(".B " + RoffText(line.Synopsis(command)) + "\n"));
        for (const CLI::Option* opt : command->get_options()) {
            EXPECT_THAT(page, testing::HasSubstr(RoffText(opt->get_description())));
        }
    }
}

} // namespace
