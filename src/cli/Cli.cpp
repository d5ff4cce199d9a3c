#include "cli/Cli.h"

#include "cli/Console.h"

#include <string_view>

namespace tesserine::cli {
namespace {

constexpr std::string_view kUsage =
    "usage: tesserine-cli list [--tsv] ARCHIVE\n"
    "       tesserine-cli extract ARCHIVE FOLDER [NAME...]\n"
    "\n"
    "  list     the entries sorted by name, with size and positions; --tsv for scripts\n"
    "  extract  every entry, or the named ones, into FOLDER, which must exist; a NAME\n"
    "           matches an entry's name with or without its folder\n"
    "Options end at \"--\"; exit status 0 on success, 1 when an archive or an entry\n"
    "fails, 2 on bad usage.\n";

int Usage(const std::string& problem) {
    Fail(problem);
    WriteError(kUsage);
    return kExitUsage;
}

bool IsOption(std::string_view text) {
    return text.size() > 1 && text[0] == '-';
}

} // namespace

void Fail(const std::string& text) {
    ErrorLine("tesserine-cli: " + text);
}

int Run(const std::vector<Argument>& args) {
    if (args.empty()) {
        return Usage("no command given");
    }
    const std::string& command = args[0].ansi;
    if (command == "--help" || command == "-h" || command == "help") {
        Output out;
        out.Write(kUsage);
        return kExitOk;
    }
    if (command != "list" && command != "extract") {
        return Usage("unknown command '" + ShowName(command) + "'");
    }

    bool tsv = false;
    std::vector<Argument> operands;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& text = args[i].ansi;
        if (!optionsEnded && text == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && IsOption(text)) {
            if (command == "list" && text == "--tsv") {
                tsv = true;
            } else {
                return Usage("unknown option '" + ShowPath(args[i].path) + "'");
            }
        } else {
            operands.push_back(args[i]);
        }
    }

    if (command == "list") {
        if (operands.size() != 1) {
            return Usage("list takes one ARCHIVE");
        }
        return ListCommand(operands[0], tsv);
    }
    if (operands.size() < 2) {
        return Usage("extract takes ARCHIVE, FOLDER and optional entry names");
    }
    std::vector<Argument> names(operands.begin() + 2, operands.end());
    return ExtractCommand(operands[0], operands[1], names);
}

} // namespace tesserine::cli
