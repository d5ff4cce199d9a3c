// The window's comparison view under load, run by hand (under Wine: build/win/wine-exec):
//   compare_bench [ENTRIES [RUNS [FOLDER]]]
// lists a synthetic archive of ENTRIES (12,649) entries, 4 KiB on average, whose every
// twentieth entry has one byte changed from a copy, then compares it in the window with the
// copy through Compare With's path: the time from the command until the list shows the
// comparison (goal: under 0.5 s), beside the core's comparison alone (CompareArchives, and
// CompareListings, which the window runs) and End Comparison. Each run times them one
// after another, so that a busy machine weighs on all alike; medians of RUNS (5) runs and of
// the ratio within each run. The files (in FOLDER, by default the temporary folder) stay in
// the page cache between runs.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "LgpWriter.h"
#include "archive/ArchiveReader.h"
#include "archive/Comparison.h"
#include "platform/Prompts.h"
#include "ui/frmMain.h"

namespace {

namespace fs = std::filesystem;
using tesserine::benchwindow::Median;
using tesserine::benchwindow::Milliseconds;
using tesserine::benchwindow::Pump;

// The copy with one byte changed in every twentieth entry.
std::size_t WriteModified(const fs::path& from, const fs::path& to,
                          const tesserine::testkit::SyntheticArchive& archive) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    std::fstream file(to, std::ios::in | std::ios::out | std::ios::binary);
    std::size_t changed = 0;
    for (std::size_t k = 0; k < archive.entries.size(); k += 20) {
        const auto& entry = archive.entries[k];
        if (entry.length <= 0) {
            continue;
        }
        const std::streamoff at = std::streamoff(entry.offset) + 24 + entry.length / 2;
        char byte = 0;
        file.seekg(at);
        file.read(&byte, 1);
        byte = static_cast<char>(~byte);
        file.seekp(at);
        file.write(&byte, 1);
        ++changed;
    }
    return changed;
}

// Both files read once, start to end, in the chunks the comparison reads.
std::int64_t ReadBoth(const fs::path& a, const fs::path& b) {
    std::vector<char> buffer(1 << 17);
    std::int64_t total = 0;
    for (const fs::path& path : {a, b}) {
        const tesserine::archive::ArchiveReader file(path);
        for (std::int64_t at = 0; at < file.Length();) {
            const std::size_t n = file.ReadAt(at, buffer.data(), buffer.size());
            if (n == 0) {
                break;
            }
            at += static_cast<std::int64_t>(n);
            total += static_cast<std::int64_t>(n);
        }
    }
    return total;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 12649;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    tesserine::benchwindow::StartWindowRuntime();

    const fs::path temp = tesserine::benchwindow::TempFolder();
    const fs::path scratch = (argc > 3 ? fs::path(argv[3]) : temp) / L"tesserine compare bench";
    fs::create_directories(scratch);
    const fs::path before = scratch / L"vanilla.lgp";
    const fs::path after = scratch / L"mod.lgp";
    const auto written =
        tesserine::testkit::WriteSyntheticArchive(before, count, std::uint64_t(count) * 4096, 7);
    const std::size_t changed = WriteModified(before, after, written);

    tesserine::BasicPrompts prompts;
    tesserine::InstallPrompts(&prompts);
    auto form = std::make_unique<tesserine::ui::FrmMain>(tesserine::ui::FrmMainOptions{{}, false});
    if (!form->Show()) {
        std::fprintf(stderr, "the window could not be created\n");
        return 1;
    }
    Pump();
    form->SetCurrentLGP(after.wstring());
    form->ListLGP(after.wstring());
    Pump();

    const std::vector<tesserine::archive::LGPEntry> listed = form->Rows(); // as the window passes
    std::vector<double> core, window, ending, bare, listing, reading;
    bool right = true;
    for (int run = 0; run < runs; ++run) {
        core.push_back(Milliseconds([&] {
            const auto c = tesserine::archive::CompareListings(before, after, &listed);
            right = right && c.changed == changed;
        }));
        reading.push_back(Milliseconds([&] { ReadBoth(before, after); }));
        bare.push_back(Milliseconds([&] { tesserine::archive::CompareArchives(before, after); }));
        listing.push_back(Milliseconds([&] {
            tesserine::archive::ListArchive(before);
            tesserine::archive::ListArchive(after);
        }));
        window.push_back(Milliseconds([&] {
            form->CompareWith(before.wstring());
            MSG msg;
            while (form->ComparisonRunning() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            UpdateWindow(form->FileList());
        }));
        right = right && form->InComparison() &&
                ListView_GetItemCount(form->FileList()) == static_cast<int>(count);
        ending.push_back(Milliseconds([&] {
            form->EndComparison();
            UpdateWindow(form->FileList());
        }));
    }
    std::printf("%zu entries, %zu changed, %d runs%s\n", count, changed, runs,
                right ? "" : " (WRONG RESULT)");
    std::printf("core comparison as the window runs it (CompareListings): median %.1f ms\n",
                Median(core));
    std::printf("  of which CompareArchives %.1f ms, listing both %.1f ms\n", Median(bare),
                Median(listing));
    std::printf("reading both files once: median %.1f ms\n", Median(reading));
    std::printf("window, Compare With until the list shows it: median %.1f ms (goal < 500 ms)\n",
                Median(window));
    std::vector<double> ratios;
    for (std::size_t i = 0; i < window.size(); ++i) {
        ratios.push_back(window[i] / bare[i]);
    }
    std::printf("window / CompareArchives of the same run: median %.2fx\n", Median(ratios));
    std::printf("window, End Comparison: median %.1f ms\n", Median(ending));
    form.reset();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return right ? 0 : 1;
}
