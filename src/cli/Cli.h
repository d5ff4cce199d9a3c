// The command-line tool: its commands over the portable archive core.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tesserine::cli {

// Exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1; // an archive or an entry failed
constexpr int kExitUsage = 2;

// One command-line argument as the system gave it (UTF-16 on Windows, bytes elsewhere);
// entry names are matched against its 1252 text.
struct Argument {
    std::filesystem::path path;
};

// Runs the tool on the arguments behind the program name.
int Run(const std::vector<Argument>& args);

int ListCommand(const Argument& archive, bool tsv);
// How "extract" writes: textures as PNG (of every palette with allPalettes), or all as they are.
struct ExtractForm {
    bool png = false;
    bool allPalettes = false;
};
// `namesFrom` (may be null): a file of more names, one a line. With `direct`, into
// FOLDER/<the archive's file name without its extension>, where FFNx's direct mode looks
// for loose files.
int ExtractCommand(const Argument& archive, const Argument& folder,
                   const std::vector<Argument>& names, bool keepGoing = false,
                   ExtractForm form = {}, bool skipExisting = false,
                   const Argument* namesFrom = nullptr, bool direct = false);
// `tsv` and `json` exclude each other.
int FindCommand(const Argument& pattern, const std::vector<Argument>& paths, bool tsv, bool json);
int CatCommand(const Argument& archive, const Argument& name, bool png, bool force);
int InfoCommand(const Argument& archive, const std::vector<Argument>& names, bool json);
int ListJsonCommand(const Argument& archive);
int VerifyCommand(const Argument& archive, bool json);
int DiffCommand(const Argument& oldArchive, const Argument& newArchive, bool json);
// What NEW adds or changes, extracted as "extract --direct" lays it out; removed entries
// are named on stderr. An extraction's exit status.
int DiffExtractCommand(const Argument& folder, const Argument& oldArchive,
                       const Argument& newArchive, ExtractForm form);
// The same for every archive of two folders, paired by their paths inside them as Windows
// pairs file names; an archive on one side only is a difference.
int DiffTreeCommand(const Argument& oldFolder, const Argument& newFolder, bool json);
int DiffTreeExtractCommand(const Argument& folder, const Argument& oldFolder,
                           const Argument& newFolder, ExtractForm form);
// `order` may be null.
int PackCommand(const Argument& folder, const Argument& archive, const Argument* order,
                bool allowCaseTwins);
int NamesCommand(const Argument& archive);
struct AddOptions {
    bool recursive = false;
    bool pictures = false; // --png
    bool allowCaseTwins = false;
};
// `folder` and `as` may be null.
int AddCommand(const Argument& archive, const std::vector<Argument>& files, const Argument* folder,
               const Argument* as, const AddOptions& options);
int DeleteCommand(const Argument& archive, const std::vector<Argument>& names);
int RenameCommand(const Argument& archive, const Argument& name, const Argument& newName,
                  bool allowCaseTwins);

// "Tesserine 2.5 Build 3": the program's version line.
std::string VersionLine();

// "tesserine-cli: " + text on stderr.
void Fail(const std::string& text);

} // namespace tesserine::cli
