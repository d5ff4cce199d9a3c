/*
 * Declares "verify" on a CLI11 command and returns the action that runs VerifyCommand with the
 * parsed values. Those live in a shared struct, since parsing fills them after this function has
 * returned.
 */
#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineVerify(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string archive;
        bool json = false;
    };
    auto v = std::make_shared<Values>();
    command.description("Check an archive's layout and report every problem found, by "
                        "severity. Exit status 1 when it has errors.");
    command.add_flag("--json", v->json, "the report as JSON, for scripts");
    AddOperand(command, "ARCHIVE", v->archive, "the .lgp archive")->required();
    return [v, &args] { return VerifyCommand(args.Of(v->archive), v->json); };
}

} // namespace tesserine::cli
