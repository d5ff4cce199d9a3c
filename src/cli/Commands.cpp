#include "cli/Command.h"

namespace tesserine::cli {

// The commands, in the order of the help and the manual page. Adding a command: write
//   CommandAction DefineNAME(CLI::App& command, const ArgumentTexts& args)
// in a file of its own, NAMECommandLine.cpp (add it to CMakeLists.txt), and add one line
// X("name", DefineNAME) below; its --help, its usage and its part of the manual page come
// from what that function declares.
#define TESSERINE_COMMANDS(X)                                                                      \
    X("list", DefineList)                                                                          \
    X("extract", DefineExtract)                                                                    \
    X("find", DefineFind)                                                                          \
    X("cat", DefineCat)                                                                            \
    X("info", DefineInfo)                                                                          \
    X("verify", DefineVerify)                                                                      \
    X("diff", DefineDiff)                                                                          \
    X("pack", DefinePack)                                                                          \
    X("add", DefineAdd)                                                                            \
    X("delete", DefineDelete)                                                                      \
    X("rename", DefineRename)

#define TESSERINE_DECLARE(name, define) CommandAction define(CLI::App&, const ArgumentTexts&);
TESSERINE_COMMANDS(TESSERINE_DECLARE)
#undef TESSERINE_DECLARE

const std::vector<CommandEntry>& Commands() {
#define TESSERINE_ENTRY(name, define) CommandEntry{name, define},
    static const std::vector<CommandEntry> commands = {TESSERINE_COMMANDS(TESSERINE_ENTRY)};
#undef TESSERINE_ENTRY
    return commands;
}

} // namespace tesserine::cli
