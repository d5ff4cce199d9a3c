#include "cli/Cli.h"

#include "cli/Console.h"

#include <string_view>

namespace tesserine::cli {
namespace {

constexpr std::string_view kUsage =
    "usage: tesserine-cli list [--tsv | --names] ARCHIVE\n"
    "       tesserine-cli extract ARCHIVE FOLDER [NAME...]\n"
    "       tesserine-cli pack FOLDER ARCHIVE [--order FILE] [--allow-case-twins]\n"
    "\n"
    "  list     the entries sorted by name, with size and positions; --tsv for scripts\n"
    "           --names: the Names in table order, one a line, as --order reads them\n"
    "  extract  every entry, or the named ones, into FOLDER, which must exist\n"
    "  pack     every file under FOLDER into ARCHIVE; --order FILE keeps the table order\n"
    "           of a --names list\n"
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
    if (command != "list" && command != "extract" && command != "pack") {
        return Usage("unknown command '" + ShowName(command) + "'");
    }

    bool tsv = false;
    bool namesOnly = false;
    bool twins = false;
    const Argument* order = nullptr;
    std::vector<Argument> operands;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& text = args[i].ansi;
        if (!optionsEnded && text == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && IsOption(text)) {
            if (command == "list" && text == "--tsv") {
                tsv = true;
            } else if (command == "list" && text == "--names") {
                namesOnly = true;
            } else if (command == "pack" && text == "--allow-case-twins") {
                twins = true;
            } else if (command == "pack" && text == "--order" && i + 1 < args.size()) {
                order = &args[++i];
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
        return namesOnly ? NamesCommand(operands[0]) : ListCommand(operands[0], tsv);
    }
    if (command == "pack") {
        if (operands.size() != 2) {
            return Usage("pack takes FOLDER and ARCHIVE");
        }
        return PackCommand(operands[0], operands[1], order, twins);
    }
    if (operands.size() < 2) {
        return Usage("extract takes ARCHIVE, FOLDER and optional entry names");
    }
    std::vector<Argument> names(operands.begin() + 2, operands.end());
    return ExtractCommand(operands[0], operands[1], names);
}

} // namespace tesserine::cli
