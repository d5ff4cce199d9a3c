/*
 * Binds an archive, entry names and a JSON flag to a shared Values and returns the closure that
 * passes them to InfoCommand. The closure reads them when it runs, so it has to follow the parse,
 * with args still alive.
 */
#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineInfo(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string archive;
        std::vector<std::string> names;
        bool json = false;
    };
    auto v = std::make_shared<Values>();
    command.description("Say what the named entries hold, told by their bytes: a texture with "
                        "its size, depth and palettes, text with its lines, or other data.");
    command.add_flag("--json", v->json, "the same as JSON, for scripts");
    AddOperand(command, "ARCHIVE", v->archive, "the .lgp archive")->required();
    AddOperand(command, "NAME", v->names, "an entry, with or without its folder")->required();
    return [v, &args] { return InfoCommand(args.Of(v->archive), args.Of(v->names), v->json); };
}

} // namespace tesserine::cli
