#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineDiff(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string before;
        std::string after;
        bool json = false;
        std::string folder;
        ExtractForm form;
    };
    auto v = std::make_shared<Values>();
    command.description("Compare two archives entry by entry: + added, - removed, ~ changed. "
                        "Exit status 0 when equal, 1 when different, 2 on trouble.");
    command.add_flag("--json", v->json, "the differences as JSON, for scripts");
    auto* extract = command.add_option(
        "--extract-changed", v->folder,
        "extract what NEW adds or changes into FOLDER/STEM, STEM NEW's file name without its "
        "extension, as FFNx's direct mode reads it (an entry of a folder as "
        "FOLDER/STEM/ITS-FOLDER/NAME); removed entries are named on stderr. Exit status as "
        "extract's: 0 when all was written, 1 when an entry failed, 2 on trouble");
    extract->type_name("FOLDER");
    command.add_flag("--png", v->form.png, "with --extract-changed, as extract --png")
        ->needs(extract);
    command
        .add_flag("--all-palettes", v->form.allPalettes,
                  "with --extract-changed, as extract --all-palettes")
        ->needs(extract);
    extract->excludes("--json");
    AddOperand(command, "OLD", v->before, "the archive compared from")->required();
    AddOperand(command, "NEW", v->after, "the archive compared to")->required();
    return [v, extract, &args] {
        if (!extract->empty()) {
            v->form.png = v->form.png || v->form.allPalettes;
            return DiffExtractCommand(args.Of(v->folder), args.Of(v->before), args.Of(v->after),
                                      v->form);
        }
        return DiffCommand(args.Of(v->before), args.Of(v->after), v->json);
    };
}

} // namespace tesserine::cli
