// Times COUNT new files of 64 bytes written into one fresh folder, through one run's output
// folder (default) or one whole-file write each ("whole"); prints the seconds. Built for
// Windows too, to be run under Wine, where the cost of a new name may grow with the folder;
// there "bare" times a create, write and close of each final name alone, the least a file
// costs, and "calls" each system call of an output file.
#ifdef _WIN32
#include "OutputCalls.h"
#endif
#include "platform/File.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
#ifdef _WIN32
    constexpr std::string_view kModes[] = {"", "whole", "bare", "calls"};
    constexpr char kUsage[] = "usage: output_bench FOLDER COUNT [whole|bare|calls]\n";
#else
    constexpr std::string_view kModes[] = {"", "whole"};
    constexpr char kUsage[] = "usage: output_bench FOLDER COUNT [whole]\n";
#endif
    const std::string_view mode = argc == 4 ? argv[3] : "";
    if (argc < 3 || argc > 4 ||
        std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / ("run-" + std::string(argv[2]));
    const long count = std::strtol(argv[2], nullptr, 10);
    const bool whole = mode == "whole";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder);
    const std::string bytes(64, 'x');
#ifdef _WIN32
    if (mode == "calls" || mode == "bare") {
        const double seconds = mode == "bare" ? TimeBareFiles(folder, count) : 0;
        const bool ok = mode == "bare" ? seconds >= 0 : TimeCalls(folder, count);
        if (ok && mode == "bare") {
            std::printf("%ld files (bare create, write, close): %.3f s\n", count, seconds);
        }
        fs::remove_all(folder, error);
        if (!ok) {
            std::fprintf(stderr, "output_bench: a file cannot be written\n");
        }
        return ok ? 0 : 1;
    }
#endif

    const auto start = std::chrono::steady_clock::now();
    tesserine::OutputFolder output(folder);
    for (long i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "E%06ld.TEX", i);
        bool ok = false;
        if (whole) {
            ok = tesserine::WriteWholeFile(folder / name, bytes.data(), bytes.size());
        } else {
            tesserine::OutputFile file = output.Create(name);
            ok = file.Write(bytes.data(), bytes.size()) && file.Commit();
        }
        if (!ok) {
            std::fprintf(stderr, "output_bench: %s cannot be written\n", name);
            return 1;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld files (%s): %.3f s\n", count, whole ? "whole-file writes" : "output folder",
                seconds);
    fs::remove_all(folder, error);
    return 0;
}
