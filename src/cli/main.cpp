// tesserine-cli: lists and extracts LGP archives from a terminal or a script.
#include "cli/Cli.h"

#include <exception>
#include <vector>

namespace {

// The arguments behind the program's name, in the system's own form of a path.
template <typename Char> int RunTool(int argc, Char** argv) {
    std::vector<tesserine::cli::Argument> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back({std::filesystem::path(argv[i])});
    }
    try {
        return tesserine::cli::Run(args);
    } catch (const std::exception& e) {
        tesserine::cli::Fail(e.what());
        return tesserine::cli::kExitFailed;
    }
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    return RunTool(argc, argv);
}
#else
int main(int argc, char** argv) {
    return RunTool(argc, argv);
}
#endif
