// tesserine-cli: lists and extracts LGP archives from a terminal or a script.
#include "cli/Cli.h"

#include <exception>
#include <vector>

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<tesserine::cli::Argument> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back({std::filesystem::path(argv[i])});
    }
#else
int main(int argc, char** argv) {
    std::vector<tesserine::cli::Argument> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back({std::filesystem::path(argv[i])});
    }
#endif
    try {
        return tesserine::cli::Run(args);
    } catch (const std::exception& e) {
        tesserine::cli::Fail(e.what());
        return tesserine::cli::kExitFailed;
    }
}
