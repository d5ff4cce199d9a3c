#include "cli/Cli.h"

#include "cli/Command.h"
#include "cli/Console.h"

#include <string_view>

#ifndef TESSERINE_VERSION_MAJOR
#error "the build gives the project's version"
#endif

namespace tesserine::cli {
namespace {

constexpr std::string_view kProgram = "tesserine-cli";

// The command's usage line and where to read more, after a usage error.
int Usage(const CommandLine& line, const CLI::App* command, const std::string& problem) {
    Fail(problem);
    std::string name(kProgram);
    if (command != nullptr) {
        name += " " + command->get_name();
    }
    WriteError("usage: " + line.Synopsis(command) + "\nRun '" + name + " --help' for more.\n");
    return kExitUsage;
}

// Without a filter get_subcommands() gives the subcommands parsed so far, so a parse that stopped
// before reaching one gives null, which Usage takes as the program itself.
const CLI::App* ChosenCommand(const CLI::App& app) {
    auto chosen = app.get_subcommands();
    return chosen.empty() ? nullptr : chosen.front();
}

} // namespace

const char* const kEndOfOptions = "Options end at \"--\".";
const char* const kExitStatus = "Exit status, unless the command says otherwise: 0 on success,\n"
                                "1 when an archive or an entry fails, 2 on bad usage.";
const char* const kVersionText = TESSERINE_VERSION_TEXT;
const char* const kReleaseDate = TESSERINE_RELEASE_DATE;

ArgumentTexts::ArgumentTexts(const std::vector<Argument>& args) : args_(args) {
    for (std::size_t i = 0; i < args_.size(); ++i) {
        texts_.push_back(Utf8Path(args_[i].path));
        // emplace leaves an existing key alone: for a, b, a the index holds a at 0 and b at 1,
        // while texts_ keeps all three.
        index_.emplace(texts_.back(), i);
    }
}

std::vector<std::string> ArgumentTexts::ParserTexts() {
    std::vector<std::string> out;
    bool operands = false;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const std::string& text = texts_[i];
        // Only the first "--" behind the command is dropped; a later one is an operand. For cat --
        // a.lgp -x -- the result is cat, a.lgp, operand3#, operand4#, numbered by position in the
        // arguments.
        if (!operands && i > 0 && text == "--") {
            operands = true;
        } else if (operands && !text.empty() && text[0] == '-') {
            std::string standIn = "operand" + std::to_string(i) + "#";
            while (index_.count(standIn) != 0) {
                standIn.insert(0, "_");
            }
            index_.emplace(standIn, i);
            out.push_back(standIn);
        } else {
            out.push_back(text);
        }
    }
    return out;
}

std::string ArgumentTexts::Restored(std::string message) const {
    for (const auto& [text, i] : index_) {
        if (text != texts_[i]) {
            for (auto at = message.find(text); at != std::string::npos;
                 at = message.find(text, at + texts_[i].size())) {
                message.replace(at, text.size(), texts_[i]);
            }
        }
    }
    return message;
}

// Equal texts come from equal arguments, so the first of them stands for all.
const Argument& ArgumentTexts::Of(const std::string& text) const {
    // The text must be one that the constructor or ParserTexts put into the index; at() throws
    // std::out_of_range for others.
    return args_.at(index_.at(text));
}

std::vector<Argument> ArgumentTexts::Of(const std::vector<std::string>& texts) const {
    std::vector<Argument> out;
    for (const auto& t : texts) {
        out.push_back(Of(t));
    }
    return out;
}

std::string VersionLine() {
    return "Tesserine " + std::to_string(TESSERINE_VERSION_MAJOR) + "." +
           std::to_string(TESSERINE_VERSION_MINOR) + " Build " +
           std::to_string(TESSERINE_VERSION_PATCH);
}

std::string CommandLine::Synopsis(const CLI::App* command) const {
    std::string name(kProgram);
    if (command != nullptr) {
        name += " " + command->get_name();
    }
    std::string usage = format->make_usage(command != nullptr ? command : &app, name);
    while (!usage.empty() && usage.back() == '\n') {
        usage.pop_back();
    }
    // Drops the label before the first ": ", because Usage writes its own "usage: " in front; a
    // text without a label is returned whole.
    const auto colon = usage.find(": ");
    return colon == std::string::npos ? usage : usage.substr(colon + 2);
}

CommandLine::CommandLine(const ArgumentTexts& args) {
    // A subcommand takes over the formatter, the help flag and the Windows option setting when it
    // is created, so these are set before the loop that adds the commands.
    app.formatter(format);
    app.description("Tools for the .lgp archives of Final Fantasy VII PC.");
    app.footer(std::string(kEndOfOptions) + "\n" + kExitStatus);
    // Paths such as /EVIL are operands on every platform.
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    app.set_help_flag("-h,--help", "show this help and exit");
    app.set_version_flag("--version", VersionLine(), "show the program's version and exit");
    format->label("Usage", "usage");
    format->label("SUBCOMMAND", "COMMAND");
    format->label("Positionals", "Operands");
    format->label("REQUIRED", "");
    format->column_width(20);
    for (const auto& entry : Commands()) {
        CLI::App* command = app.add_subcommand(entry.name);
        command->group("Commands");
        actions.emplace_back(command, entry.define(*command, args));
    }
}

void Fail(const std::string& text) {
    ErrorLine(std::string(kProgram) + ": " + text);
}

int Run(const std::vector<Argument>& args) {
    // Declared before line, whose actions refer back to it, and so destroyed after it.
    ArgumentTexts texts(args);
    CommandLine line(texts);
    CLI::App& app = line.app;

    std::vector<std::string> words = texts.ParserTexts();
    // "help" and "help COMMAND" as in many tools.
    if (!words.empty() && words[0] == "help") {
        // "help diff" becomes "diff --help", and "help" alone becomes "--help".
        words.erase(words.begin());
        words.push_back("--help");
    }
    if (words.empty()) {
        return Usage(line, nullptr, "no command given");
    }
    const CLI::App* chosen = nullptr;
    // A first word with a dash leaves chosen null and is checked as an option of the program
    // below; any other word, an empty one too, must be a command's name.
    if (words[0].empty() || words[0][0] != '-') {
        for (const auto& [command, action] : line.actions) {
            chosen = words[0] == command->get_name() ? command : chosen;
        }
        if (chosen == nullptr) {
            return Usage(line, nullptr, "unknown command " + Quoted(ShowText(words[0])));
        }
    }
    // Said before the parser, which would take "-V" for a missing command or "--frob" for
    // an operand too many.
    for (std::size_t i = chosen != nullptr ? 1 : 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 2 || word[0] != '-') {
            continue;
        }
        // "--json=true" is looked up as "--json", in the chosen command first and then in the
        // program.
        const std::string name = word.substr(0, word.find('='));
        if ((chosen == nullptr || chosen->get_option_no_throw(name) == nullptr) &&
            app.get_option_no_throw(name) == nullptr) {
            return Usage(line, chosen, "unknown option " + Quoted(ShowText(texts.Restored(name))));
        }
    }

    try {
        // CLI11 takes a vector of arguments last word first, hence the reverse iterators. The
        // version and help exceptions derive from ParseError, so their handlers have to stand
        // before its own.
        app.parse(std::vector<std::string>(words.rbegin(), words.rend()));
    } catch (const CLI::CallForVersion& e) {
        Output out;
        out.Write(std::string(e.what()) + "\n");
        return kExitOk;
    } catch (const CLI::CallForHelp&) {
        Output out;
        // help() passes on to the parsed subcommand, so "diff --help" shows the help of diff and
        // not the program's.
        out.Write(app.help());
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        return Usage(line, ChosenCommand(app), ShowText(texts.Restored(e.what())));
    }
    for (const auto& [command, action] : line.actions) {
        if (command->parsed()) {
            return action();
        }
    }
    return Usage(line, nullptr, "no command given");
}

} // namespace tesserine::cli
