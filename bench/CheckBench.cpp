// Verify of a game-sized archive; comparison of two large archives against cmp of the same
// two files. TESSERINE_BENCH_DIR chooses where the archives go (default /dev/shm).
#include "archive/Verify.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using namespace tesserine::archive;

namespace {

tesserine::testkit::TempFolder& Folder() {
    static const bool placed = [] {
        const char* dir = std::getenv("TESSERINE_BENCH_DIR");
        if (dir == nullptr && fs::is_directory("/dev/shm")) {
            dir = "/dev/shm";
        }
        return dir == nullptr || ::setenv("TMPDIR", dir, 1) == 0;
    }();
    static tesserine::testkit::TempFolder folder;
    (void)placed;
    return folder;
}

// As large as the game's largest archive of small files: 12,649 entries, 49 MB.
void BM_Verify(benchmark::State& state) {
    const fs::path archive = Folder() / "verify.lgp";
    tesserine::testkit::WriteSyntheticArchive(archive, 12649, 49'000'000, 42);
    for (auto _ : state) {
        VerifyResult result = VerifyArchive(archive);
        if (result.status != Status::Ok || !result.findings.empty()) {
            state.SkipWithError("verify failed or found problems");
            break;
        }
        benchmark::DoNotOptimize(result.findings.data());
    }
    state.SetItemsProcessed(state.iterations() * 12649);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

} // namespace
