#include "cli/Command.h"

#include <memory>

namespace tesserine::cli {

CommandAction DefineAdd(CLI::App& command, const ArgumentTexts& args) {
    struct Values {
        std::string archive;
        std::vector<std::string> files;
        std::string folder;
        std::string as;
        bool recursive = false;
        bool png = false;
        bool caseTwins = false;
    };
    auto v = std::make_shared<Values>();
    command.description("Add files to an archive as entries, or replace the data of the entries "
                        "of their Names; the archive is written once and replaced only once it "
                        "is complete and checked.");
    command.add_option("--folder", v->folder, "the folder of the paths section the entries go in")
        ->type_name("FOLDER");
    command.add_option("--as", v->as, "the entry's Name, for one FILE")->type_name("NAME");
    command.add_flag("-r,--recursive", v->recursive,
                     "add the files below a folder, with their folders inside it");
    command.add_flag("--png", v->png,
                     "each FILE is a picture NAME.png that replaces the texture entry NAME, in "
                     "that texture's own format (its size, bit depth, palette and colour key)");
    command.add_flag("--allow-case-twins", v->caseTwins,
                     "add Names that differ only in letter case from an entry's");
    AddOperand(command, "ARCHIVE", v->archive, "the .lgp archive to edit")->required();
    AddOperand(command, "FILE", v->files, "a file to add, or with --recursive a folder")
        ->required();
    return [v, &args] {
        const Argument* folder = v->folder.empty() ? nullptr : &args.Of(v->folder);
        const Argument* as = v->as.empty() ? nullptr : &args.Of(v->as);
        AddOptions options;
        options.recursive = v->recursive;
        options.pictures = v->png;
        options.allowCaseTwins = v->caseTwins;
        return AddCommand(args.Of(v->archive), args.Of(v->files), folder, as, options);
    };
}

} // namespace tesserine::cli
