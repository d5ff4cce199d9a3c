// Times COUNT new files of 64 bytes written into one fresh folder, through one run's output
// folder (default) or one whole-file write each ("whole"); prints the seconds. Built for
// Windows too, to be run under Wine, where the cost of a new name may grow with the folder.
#include "platform/File.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::string_view(argv[3]) != "whole")) {
        std::fprintf(stderr, "usage: output_bench FOLDER COUNT [whole]\n");
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / ("run-" + std::string(argv[2]));
    const long count = std::strtol(argv[2], nullptr, 10);
    const bool whole = argc == 4;
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder);
    const std::string bytes(64, 'x');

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
