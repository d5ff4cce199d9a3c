// tesserine-cli: lists and extracts LGP archives from a terminal or a script.
#include "cli/Cli.h"

#include <exception>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
#ifdef __GLIBC__
    // Writing PNGs, every worker takes and frees buffers of a few hundred KiB a picture;
    // glibc's default hands them back to the kernel each time, and faulting them in again
    // cost a tenth of a conversion. Fixed thresholds keep them in the heap.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
    return RunTool(argc, argv);
}
#endif
