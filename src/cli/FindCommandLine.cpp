/*
 * Sets up one CLI11 subcommand and returns the closure that runs it. Parsing fills a Values on the
 * heap, and the closure, which shares it, hands the texts through ArgumentTexts to FindCommand; it
 * is therefore of use only after the parse.
 */
#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineFind(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string pattern;
        std::vector<std::string> paths;
        bool tsv = false;
        bool json = false;
    };
    // The flags bind to these fields by reference and are written at parse time, after this
    // function has returned; the copy of v in the returned lambda keeps them alive.
    auto v = std::make_shared<Values>();
    command.description("Find entries by name in archives and in the archives below folders: "
                        "one line \"ARCHIVE: NAME (SIZE bytes)\" a match, in archive then table "
                        "order. Exit status 0 when anything matched, 1 when nothing did, 2 when "
                        "a PATH or an archive could not be read (the search goes on).");
    auto* tsv = command.add_flag("--tsv", v->tsv,
                                 "tab-separated: the archive, then the columns of list --tsv");
    command
        .add_flag("--json", v->json, "every match as JSON: the archive and list --json's fields")
        ->excludes(tsv);
    AddOperand(command, "PATTERN", v->pattern,
               "an entry's Name, with or without its folder, or a pattern in which * stands for "
               "any characters (/ too) and ? for one (quote it: '*.tex'); letters compare as on "
               "Windows, and an entry's exact Name goes before a pattern")
        ->required();
    AddOperand(command, "PATH", v->paths,
               "an archive, or a folder searched with the folders below it for *.lgp files "
               "(any letter case)")
        ->required();
    // args is held by reference, so it must outlive the action.
    return
        [v, &args] { return FindCommand(args.Of(v->pattern), args.Of(v->paths), v->tsv, v->json); };
}

} // namespace tesserine::cli
