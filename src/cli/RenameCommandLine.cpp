/*
 * Declares the flag and the three operands of "rename" on a CLI11 command and returns the action
 * that passes them to RenameCommand. The values are filled by parsing, so they are read when the
 * action runs, not here.
 */
#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineRename(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string archive;
        std::string name;
        std::string newName;
        bool caseTwins = false;
    };
    // Shared with the action because CLI11 writes into these fields after this function has
    // returned.
    auto v = std::make_shared<Values>();
    command.description("Rename one entry of an archive; the archive is written once and "
                        "replaced only once it is complete and checked.");
    command.add_flag("--allow-case-twins", v->caseTwins,
                     "accept a Name that differs only in letter case from another entry's");
    AddOperand(command, "ARCHIVE", v->archive, "the .lgp archive to edit")->required();
    AddOperand(command, "NAME", v->name,
               "the entry, with or without its folder; with it when several share the name")
        ->required();
    AddOperand(command, "NEWNAME", v->newName,
               "its new Name: \"folder/name\", or a name alone for an entry without a folder")
        ->required();
    // `args` is held by reference and must still exist when the action runs.
    return [v, &args] {
        return RenameCommand(args.Of(v->archive), args.Of(v->name), args.Of(v->newName),
                             v->caseTwins);
    };
}

} // namespace tesserine::cli
