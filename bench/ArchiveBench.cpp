#include "archive/ArchiveSession.h"
#include "archive/NamePattern.h"

#include "LgpWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tesserine::archive;

namespace {

// One folder per process for the generated archives, removed at exit.
class BenchFolder {
public:
    BenchFolder() {
        std::error_code ec;
        fs::path root;
        if (const char* dir = std::getenv("TESSERINE_BENCH_DIR")) {
            root = dir;
        } else if (fs::is_directory("/dev/shm", ec)) {
            root = "/dev/shm";
        } else {
            root = fs::temp_directory_path();
        }
        path_ = root / ("tesserine-bench-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~BenchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

    // The archive of `count` entries and `total` bytes, written on first use.
    fs::path Archive(std::size_t count, std::uint64_t total) {
        // Appended piece by piece: GCC 12 gives a false -Wrestrict for "a" + std::string.
        std::string name = "a";
        name += std::to_string(count) + "-" + std::to_string(total) + ".lgp";
        fs::path p = path_ / name;
        if (!fs::exists(p)) {
            tesserine::testkit::WriteSyntheticArchive(p, count, total, 42);
        }
        return p;
    }

private:
    fs::path path_;
};

// Peak resident memory of one extraction run alone: a child forked after the listing (whose
// mapping of the archive is gone by then) runs it, and its peak is what the run needed on
// top of the rows. In MiB, or -1 when it cannot be measured.
double ExtractionPeakMiB(const fs::path& archive, const std::vector<LGPEntry>& rows,
                         const fs::path& out) {
    pid_t pid = ::fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        ExtractRunResult result = ExtractRun(archive, rows, out);
        ::_exit(result.status == Status::Ok ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return double(usage.ru_maxrss) / 1024.0;
}

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

// Listing as both front ends list: the table pass, the paths section, one length per
// entry and the rows in order of their shown names.
void BM_List(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const fs::path archive = Folder().Archive(count, std::uint64_t(count) * 2048);
    for (auto _ : state) {
        ArchiveSession session;
        if (session.Open(archive) != Status::Ok || session.Rows().size() != count) {
            state.SkipWithError("listing failed");
            break;
        }
        benchmark::DoNotOptimize(session.Rows().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_List)->Arg(100000)->Unit(benchmark::kMillisecond);

// Extraction of every entry into an emptied folder.
void BM_Extract(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const auto total = static_cast<std::uint64_t>(state.range(1)) << 20;
    const fs::path archive = Folder().Archive(count, total);
    const fs::path out = Folder().Path() / "out";
    ListResult listed = ListSorted(archive);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directory(out);
        state.ResumeTiming();
        ExtractRunResult result = ExtractRun(archive, listed.entries, out);
        if (result.status != Status::Ok) {
            state.SkipWithError("extraction failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(total));
    state.SetItemsProcessed(state.iterations() * state.range(0));

    std::int32_t largest = 0;
    for (const auto& row : listed.entries) {
        largest = std::max(largest, row.Size);
    }
    state.counters["largest_MiB"] = double(largest) / (1 << 20);
    state.counters["peak_rss_MiB"] = ExtractionPeakMiB(archive, listed.entries, out);
}
BENCHMARK(BM_Extract)->Args({2000, 256})->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke of a filter: every row of a magic.lgp-like archive tested against a
// text (a part of the shown name, or a wildcard pattern), as the window's filter box does.
void BM_Filter(benchmark::State& state) {
    static const char* const kTexts[] = {"w", "wind_1", "AERO/", "*.tex", "ff7/*/ifrit/*"};
    const auto count = static_cast<std::size_t>(state.range(0));
    const char* text = kTexts[state.range(1)];
    std::string name = "magic";
    name += std::to_string(count) + ".lgp";
    const fs::path archive = Folder().Path() / name;
    if (!fs::exists(archive)) {
        tesserine::testkit::WriteMagicLikeArchive(archive, count, count / 10, 42);
    }
    const ListResult listed = ListSorted(archive);
    std::vector<std::size_t> shown;
    shown.reserve(listed.entries.size());
    for (auto _ : state) {
        shown.clear();
        const NamePattern pattern(text);
        for (std::size_t i = 0; i < listed.entries.size(); ++i) {
            if (pattern.Shows(listed.entries[i])) {
                shown.push_back(i);
            }
        }
        benchmark::DoNotOptimize(shown.data());
    }
    state.SetLabel(std::string(text) + ": " + std::to_string(shown.size()) + " shown");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Filter)->ArgsProduct({{12649, 50000}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMicrosecond);

} // namespace
