#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineDiff(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string before;
        std::string after;
        bool json = false;
    };
    auto v = std::make_shared<Values>();
    command.description("Compare two archives entry by entry: + added, - removed, ~ changed. "
                        "Exit status 0 when equal, 1 when different, 2 on trouble.");
    command.add_flag("--json", v->json, "the differences as JSON, for scripts");
    AddOperand(command, "OLD", v->before, "the archive compared from")->required();
    AddOperand(command, "NEW", v->after, "the archive compared to")->required();
    return [v, &args] { return DiffCommand(args.Of(v->before), args.Of(v->after), v->json); };
}

} // namespace tesserine::cli
