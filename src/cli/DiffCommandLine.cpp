/*
 * Declares the diff command and chooses between four ways to run it. The parse fills a shared
 * Values; the returned action then looks at whether both paths are folders and whether
 * --extract-changed was given, and calls the matching function to compare or to extract.
 */
#include "cli/Command.h"

#include <filesystem>
#include <memory>
#include <system_error>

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
    command.description(
        "Compare two archives entry by entry: + added, - removed, ~ changed. Given two "
        "folders, compare every archive of the same path in them (below them too, names "
        "matched as Windows matches them), each line led by the archive's path, an archive on "
        "one side only named, then a total. Exit status 0 when equal, 1 when different, 2 on "
        "trouble.");
    command.add_flag("--json", v->json, "the differences as JSON, for scripts");
    auto* extract = command.add_option(
        "--extract-changed", v->folder,
        "extract what NEW adds or changes into FOLDER/STEM, STEM NEW's file name without its "
        "extension, as FFNx's direct mode reads it (an entry of a folder as "
        "FOLDER/STEM/ITS-FOLDER/NAME); removed entries are named on stderr. Exit status as "
        "extract's: 0 when all was written, 1 when an entry failed, 2 on trouble");
    extract->type_name("FOLDER");
    // needs() makes the parse fail when --png comes without --extract-changed, which Run reports
    // as a usage error.
    command.add_flag("--png", v->form.png, "with --extract-changed, as extract --png")
        ->needs(extract);
    command
        .add_flag("--all-palettes", v->form.allPalettes,
                  "with --extract-changed, as extract --all-palettes")
        ->needs(extract);
    // Looks "--json" up by name, so that flag has to be declared before this line.
    extract->excludes("--json");
    AddOperand(command, "OLD", v->before, "the archive (or folder) compared from")->required();
    AddOperand(command, "NEW", v->after, "the archive (or folder) compared to")->required();
    // extract belongs to command, so the action may only run while that parser exists.
    return [v, extract, &args] {
        const Argument& before = args.Of(v->before);
        const Argument& after = args.Of(v->after);
        std::error_code ec;
        // The error_code overload does not throw: a path that is missing or unreadable counts as
        // no folder and goes to the archive functions. So does a folder paired with an archive.
        const bool trees = std::filesystem::is_directory(before.path, ec) &&
                           std::filesystem::is_directory(after.path, ec);
        if (!extract->empty()) {
            // --all-palettes alone implies PNG output.
            v->form.png = v->form.png || v->form.allPalettes;
            const Argument& folder = args.Of(v->folder);
            return trees ? DiffTreeExtractCommand(folder, before, after, v->form)
                         : DiffExtractCommand(folder, before, after, v->form);
        }
        return trees ? DiffTreeCommand(before, after, v->json)
                     : DiffCommand(before, after, v->json);
    };
}

} // namespace tesserine::cli
