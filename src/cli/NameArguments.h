// Entry names as the commands take them: NAME operands and the lines of a --names-from
// file, each a Name or a "*" and "?" pattern.
#pragma once

#include "archive/NamePattern.h"
#include "cli/Cli.h"

#include <string>
#include <vector>

namespace tesserine::cli {

// A name as the user gave it, what it is shown as in messages, and the patterns it can
// stand for.
struct WantedName {
    std::string shown;
    std::vector<archive::NamePattern> patterns;
};

// An operand: its 1252 text, and on POSIX systems also its bytes as given when they are no
// UTF-8 of 1252 characters.
WantedName WantedFromArgument(const Argument& argument);
// A line of a list: its UTF-8 read as 1252, and its bytes as they are when it holds
// anything else, as a list written in code page 1252 does.
WantedName WantedFromLine(const std::string& line);

// The lines of a --names-from file, "-" for standard input: LF or CRLF line ends, a UTF-8
// byte order mark dropped, empty lines skipped. Empty on success, else the failure line.
std::string ReadNameList(const Argument& file, std::vector<std::string>& lines);

// Which rows of `rows` the names pick (archive::SelectByName), in row order, and per name
// whether it picked any.
struct WantedRows {
    std::vector<std::size_t> rows;
    std::vector<bool> matched;
};
WantedRows SelectWanted(const std::vector<archive::LGPEntry>& rows,
                        const std::vector<WantedName>& names);

} // namespace tesserine::cli
