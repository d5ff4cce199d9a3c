/*
 * Declares the output flags and the archive operand on the subcommand, and returns a closure that
 * picks one of three list functions once parsing has filled the shared Values.
 */
#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineList(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string archive;
        bool tsv = false;
        bool json = false;
        bool names = false;
    };
    auto v = std::make_shared<Values>();
    command.description("List the entries of an archive by name, with sizes and positions.");
    auto* tsv = command.add_flag("--tsv", v->tsv, "tab-separated plain numbers, for scripts");
    command.add_flag("--json", v->json, "every row as JSON, with its folder and table index")
        ->excludes(tsv);
    // Naming "--json" here works only because that flag is already added; CLI11 looks the name up
    // at once.
    command.add_flag("--names", v->names, "the Names in table order, one a line, for pack --order")
        ->excludes(tsv)
        ->excludes("--json");
    AddOperand(command, "ARCHIVE", v->archive, "the .lgp archive")->required();
    return [v, &args] {
        // The exclusions allow one of the flags at most, so the order of these tests sets no
        // priority.
        if (v->names) {
            return NamesCommand(args.Of(v->archive));
        }
        return v->json ? ListJsonCommand(args.Of(v->archive))
                       : ListCommand(args.Of(v->archive), v->tsv);
    };
}

} // namespace tesserine::cli
