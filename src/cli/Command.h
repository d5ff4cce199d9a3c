// What a command of tesserine-cli declares: its options and operands on its CLI11 parser,
// and what runs once the command line has parsed. Commands.cpp lists every command.
#pragma once

#include "cli/Cli.h"
#include "cli/HelpFormat.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tesserine::cli {

// The arguments as the parser sees them (UTF-8 texts), and the way back from a parsed
// text to its Argument.
class ArgumentTexts {
public:
    explicit ArgumentTexts(const std::vector<Argument>& args);
    // The texts for the parser. CLI11 gives what follows "--" inside a command to the
    // program instead of the command, so the "--" is dropped and every text behind it that
    // looks like an option goes in as a stand-in that Of() maps back.
    std::vector<std::string> ParserTexts();
    // A message of the parser with the original texts in place of the stand-ins.
    std::string Restored(std::string message) const;
    const Argument& Of(const std::string& text) const;
    std::vector<Argument> Of(const std::vector<std::string>& texts) const;

private:
    std::vector<Argument> args_;
    std::vector<std::string> texts_;
    std::unordered_map<std::string, std::size_t> index_;
};

// Runs a parsed command; returns its exit status.
using CommandAction = std::function<int()>;
// Declares a command's description, options and operands on `command` and returns what runs
// it. The values the parse fills must live in the returned action (a shared_ptr of them).
using CommandDefinition = CommandAction (*)(CLI::App& command, const ArgumentTexts& args);

struct CommandEntry {
    const char* name;
    CommandDefinition define;
};
const std::vector<CommandEntry>& Commands();

// A required or optional operand shown by its NAME alone in the usage and the help.
template <typename T>
CLI::Option* AddOperand(CLI::App& command, const std::string& name, T& value,
                        const std::string& description) {
    return command.add_option(name, value, description)->type_name("");
}

// The whole command line of the program, every command declared.
struct CommandLine {
    CLI::App app{"", "tesserine-cli"};
    std::shared_ptr<HelpFormat> format = std::make_shared<HelpFormat>();
    std::vector<std::pair<CLI::App*, CommandAction>> actions;
    explicit CommandLine(const ArgumentTexts& args);
    // "tesserine-cli list [OPTIONS] ARCHIVE"; the program's own for null.
    std::string Synopsis(const CLI::App* command) const;
};

// The texts under every help, and the version and date the packages and the manual page
// give ("2.5.3", the build's date).
extern const char* const kEndOfOptions;
extern const char* const kExitStatus;
extern const char* const kVersionText;
extern const char* const kReleaseDate;

// The manual page (roff) of the program, from its commands' help texts.
std::string ManPage(const CommandLine& line);

} // namespace tesserine::cli
