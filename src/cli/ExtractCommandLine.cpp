#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineExtract(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string archive;
        std::string folder;
        std::vector<std::string> names;
        std::string namesFrom;
        bool keepGoing = false;
        ExtractForm form;
        bool skipExisting = false;
        bool direct = false;
    };
    auto v = std::make_shared<Values>();
    command.description("Extract every entry of an archive, or the named ones, into a folder.");
    command.add_flag("--keep-going", v->keepGoing,
                     "skip a corrupt or unreadable entry, say so and go on; exit status 1 when "
                     "anything was skipped");
    auto* namesFrom =
        command
            .add_option("--names-from", v->namesFrom,
                        "more NAMEs, one a line (UTF-8, LF or CRLF); - reads them from standard "
                        "input")
            ->type_name("FILE");
    command.add_flag("--png", v->form.png,
                     "write each texture (told by its content) as NAME.png of its first palette; "
                     "every other entry as it is");
    command.add_flag("--all-palettes", v->form.allPalettes,
                     "--png, and palette k of a texture also as NAME.k.png, k from 2");
    command.add_flag("-n,--skip-existing", v->skipExisting,
                     "write only the files that do not exist yet; without it existing files "
                     "are replaced");
    command.add_flag("--direct", v->direct,
                     "write into FOLDER/STEM, STEM the archive's file name without its "
                     "extension, where FFNx's direct mode reads loose files (an entry of a "
                     "folder as FOLDER/STEM/ITS-FOLDER/NAME)");
    AddOperand(command, "ARCHIVE", v->archive, "the .lgp archive")->required();
    AddOperand(command, "FOLDER", v->folder,
               "the folder to write into, made with its parents when missing")
        ->required();
    AddOperand(
        command, "NAME", v->names,
        "an entry to extract, by its Name with or without its folder, or a pattern in "
        "which * stands for any characters (/ too) and ? for one (quote it: '*.tex'); letters "
        "compare as on Windows, and an entry's exact Name goes before a pattern. All "
        "entries when no NAME is given. A NAME that matches nothing is named on stderr "
        "and makes the exit status 1, the others still extracted; when none matches, "
        "nothing is written");
    return [v, namesFrom, &args] {
        v->form.png = v->form.png || v->form.allPalettes;
        const bool fromFile = namesFrom->count() > 0;
        return ExtractCommand(args.Of(v->archive), args.Of(v->folder), args.Of(v->names),
                              v->keepGoing, v->form, v->skipExisting,
                              fromFile ? &args.Of(v->namesFrom) : nullptr, v->direct);
    };
}

} // namespace tesserine::cli
