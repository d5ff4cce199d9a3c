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
// `namesFrom` (may be null): a file of more names, one a line.
int ExtractCommand(const Argument& archive, const Argument& folder,
                   const std::vector<Argument>& names, bool keepGoing = false,
                   ExtractForm form = {}, bool skipExisting = false,
                   const Argument* namesFrom = nullptr);
// `tsv` and `json` exclude each other.
int FindCommand(const Argument& pattern, const std::vector<Argument>& paths, bool tsv, bool json);
int CatCommand(const Argument& archive, const Argument& name, bool png, bool force);
int InfoCommand(const Argument& archive, const std::vector<Argument>& names, bool json);
int ListJsonCommand(const Argument& archive);
int VerifyCommand(const Argument& archive, bool json);
int DiffCommand(const Argument& oldArchive, const Argument& newArchive, bool json);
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
