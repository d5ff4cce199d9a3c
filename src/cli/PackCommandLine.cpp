/*
 * Declares the options and operands of "pack" on a CLI11 command and returns the action that runs
 * it. Parsing fills the shared Values after this function has returned; the action then looks the
 * texts up in `args` and calls PackCommand.
 */
#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefinePack(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string folder;
        std::string archive;
        std::string order;
        bool caseTwins = false;
    };
    // CLI11 keeps references to these fields, so they must outlive this function; the action's
    // copy of the pointer keeps them alive.
    auto v = std::make_shared<Values>();
    command.description("Pack every file under a folder into an archive laid out as the game's "
                        "own; the archive is replaced only once it is complete.");
    command
        .add_option("--order", v->order,
                    "the table order: Names one a line, as list --names prints them")
        ->type_name("FILE");
    command.add_flag("--allow-case-twins", v->caseTwins,
                     "pack Names that differ only in letter case, which Windows takes for one");
    AddOperand(command, "FOLDER", v->folder, "the folder whose files are packed")->required();
    AddOperand(command, "ARCHIVE", v->archive, "the .lgp archive to write")->required();
    return [v, &args] {
        // An empty text counts as no --order: PackCommand gets null and leaves useOrder alone.
        const Argument* order = v->order.empty() ? nullptr : &args.Of(v->order);
        return PackCommand(args.Of(v->folder), args.Of(v->archive), order, v->caseTwins);
    };
}

} // namespace tesserine::cli
