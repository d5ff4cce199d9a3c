/*
 * Declares the cat command's two flags and two required operands on its parser and returns the
 * action that hands the parsed values to CatCommand.
 */
#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineCat(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string archive;
        std::string name;
        bool png = false;
        bool force = false;
    };
    auto v = std::make_shared<Values>();
    command.description("Write one entry's bytes to standard output, as unzip -p and tar -O do. "
                        "Refused on a terminal unless --force.");
    command.add_flag("--png", v->png, "a texture's first palette as PNG instead of its bytes");
    command.add_flag("--force", v->force, "write even when standard output is a terminal");
    AddOperand(command, "ARCHIVE", v->archive, "the .lgp archive")->required();
    AddOperand(command, "NAME", v->name, "the entry, with or without its folder")->required();
    // The lambda shares ownership of v, so the fields the parser was bound to outlive this
    // function; args is held by reference and has to outlive the action.
    return
        [v, &args] { return CatCommand(args.Of(v->archive), args.Of(v->name), v->png, v->force); };
}

} // namespace tesserine::cli
