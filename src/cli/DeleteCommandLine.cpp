/*
 * Declares the delete command's archive and entry names and returns the action that passes them to
 * DeleteCommand.
 */
#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineDelete(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string archive;
        std::vector<std::string> names;
    };
    auto v = std::make_shared<Values>();
    command.description("Delete entries from an archive; the archive is written once and "
                        "replaced only once it is complete and checked.");
    AddOperand(command, "ARCHIVE", v->archive, "the .lgp archive to edit")->required();
    // Bound to a vector, so it takes all operands behind ARCHIVE and has to be declared last;
    // required() asks for at least one.
    AddOperand(command, "NAME", v->names,
               "an entry to delete, with or without its folder, or a pattern of \"*\" and \"?\": "
               "every entry it stands for")
        ->required();
    return [v, &args] { return DeleteCommand(args.Of(v->archive), args.Of(v->names)); };
}

} // namespace tesserine::cli
