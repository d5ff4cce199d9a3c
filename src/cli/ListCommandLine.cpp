#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineList(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string archive;
        bool tsv = false;
    };
    auto v = std::make_shared<Values>();
    command.description("List the entries of an archive by name, with sizes and positions.");
    command.add_flag("--tsv", v->tsv, "tab-separated plain numbers, for scripts");
    AddOperand(command, "ARCHIVE", v->archive, "the .lgp archive")->required();
    return [v, &args] { return ListCommand(args.Of(v->archive), v->tsv); };
}

} // namespace tesserine::cli
