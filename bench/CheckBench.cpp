// Verify of a game-sized archive; comparison of two large archives against cmp of the same
// two files. TESSERINE_BENCH_DIR chooses where the archives go (default /dev/shm).
#include "archive/Compare.h"
#include "archive/Verify.h"

#include "LgpWriter.h"
#include "TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tesserine::archive;

namespace {

// The two statics are initialised in the order they are declared, on the first call, so TMPDIR is
// set before the TempFolder is constructed. Later calls hand out the same folder.
tesserine::testkit::TempFolder& Folder() {
    static const bool placed = [] {
        const char* dir = std::getenv("TESSERINE_BENCH_DIR");
        if (dir == nullptr && fs::is_directory("/dev/shm")) {
            dir = "/dev/shm";
        }
        // The last argument makes setenv replace a TMPDIR that is already set. With neither the
        // variable nor /dev/shm, dir stays null and TMPDIR is left as it was.
        return dir == nullptr || ::setenv("TMPDIR", dir, 1) == 0;
    }();
    static tesserine::testkit::TempFolder folder;
    (void)placed;
    return folder;
}

// As large as the game's largest archive of small files: 12,649 entries, 49 MB.
void BM_Verify(benchmark::State& state) {
    const fs::path archive = Folder() / "verify.lgp";
    // Written before the loop, so that making the archive is not part of the time.
    tesserine::testkit::WriteSyntheticArchive(archive, 12649, 49'000'000, 42);
    for (auto _ : state) {
        VerifyResult result = VerifyArchive(archive);
        // A finding counts as a failure just as a bad status does, so the time reported is that of
        // a full pass over an archive without problems.
        if (result.status != Status::Ok || !result.findings.empty()) {
            state.SkipWithError("verify failed or found problems");
            break;
        }
        benchmark::DoNotOptimize(result.findings.data());
    }
    state.SetItemsProcessed(state.iterations() * 12649);
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond);

// Two 741-entry, 130 MB archives that differ in one byte of their last entry, so that
// every byte is read.
struct Pair {
    fs::path before, after;
};
// Built once, by whichever benchmark asks first, and shared by the others, so that all of them
// work on the same two files. Each asks before its loop, which keeps the writing out of the times.
const Pair& LargePair() {
    static const Pair pair = [] {
        Pair p{Folder() / "old.lgp", Folder() / "new.lgp"};
        tesserine::testkit::WriteSyntheticArchive(p.before, 741, 130'000'000, 42);
        fs::copy_file(p.before, p.after, fs::copy_options::overwrite_existing);
        // Opened for reading and writing together, since out alone would empty the copy. The
        // stream closes when the lambda returns, so the changed byte is written out before a
        // benchmark opens the file.
        std::fstream f(p.after, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-20, std::ios::end);
        f.put('\x7F');
        return p;
    }();
    return pair;
}

void BM_Compare(benchmark::State& state) {
    const Pair& p = LargePair();
    for (auto _ : state) {
        CompareResult result = CompareArchives(p.before, p.after);
        // Exactly one changed entry is expected. Were the byte put above the same as the one it
        // replaces, the files would be equal and this check would fail.
        if (result.status != Status::Ok || result.changed != 1) {
            state.SkipWithError("comparison failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * std::int64_t(fs::file_size(p.before)));
}
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchors: cmp of the same two files, and reading both once.
void BM_Cmp(benchmark::State& state) {
    const Pair& p = LargePair();
    for (auto _ : state) {
        // Starting the process is part of each iteration, so the time of cmp includes fork, exec
        // and wait.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execlp("cmp", "cmp", "-s", p.before.c_str(), p.after.c_str(), nullptr);
            ::_exit(127);
        }
        int status = 0;
        // cmp exits with 1 when the files differ, which is the one right answer here; 0 would mean
        // equal files, and 127 comes from the child when cmp cannot be started. After a failed
        // fork the first test ends the condition, so waitpid is not called with -1.
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 1) {
            state.SkipWithError("cmp failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * 2 * std::int64_t(fs::file_size(p.before)));
}
// Real time is needed because cmp works in a child process, whose processor time is not that of
// the benchmark's own thread.
BENCHMARK(BM_Cmp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBoth(benchmark::State& state) {
    const Pair& p = LargePair();
    auto buffer = std::make_unique<char[]>(1 << 20);
    for (auto _ : state) {
        for (const fs::path& file : {p.before, p.after}) {
            const int fd = ::open(file.c_str(), O_RDONLY);
            // Each read overwrites the one before and nothing is compared, so this is the cost of
            // reading alone. The loop ends when read returns 0 at the end of the file.
            while (::read(fd, buffer.get(), 1 << 20) > 0) {
            }
            ::close(fd);
        }
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetBytesProcessed(state.iterations() * 2 * std::int64_t(fs::file_size(p.before)));
}
BENCHMARK(BM_ReadBoth)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
