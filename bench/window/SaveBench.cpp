// File > Save of the real main window against tesserine-cli.exe add of the same change,
// under the same Wine, run by hand (bench/wine-save.sh):
//   save_bench [RUNS]
// Two changes: one 1 MiB entry of a 741-entry 130 MiB archive replaced, and 100 files added
// to a 12,649-entry 130 MiB archive. The window's time runs from Save to the end of the run,
// the archive listed again; the CLI's is the whole process. Rounds alternate, each on a fresh
// copy of the archive; prints the medians and the median of the rounds' ratios.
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
#include <random>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "LgpWriter.h"
#include "archive/Names.h"
#include "platform/Prompts.h"
#include "ui/CommandIds.h"
#include "ui/frmMain.h"

namespace {

namespace fs = std::filesystem;
using tesserine::benchwindow::CliPath;
using tesserine::benchwindow::Median;
using tesserine::benchwindow::Milliseconds;
using tesserine::benchwindow::Pump;

// Answers every question Yes (the dropped names that replace entries) and counts the rest.
class BenchPrompts : public tesserine::BasicPrompts {
public:
    int ShowMessage(HWND, const std::wstring&, const std::wstring&, UINT type) override {
        if ((type & MB_TYPEMASK) == MB_YESNOCANCEL) {
            return IDYES;
        }
        ++messages;
        return IDOK;
    }
    int messages = 0;
};

bool RunCli(const fs::path& cli, const fs::path& archive, const std::vector<fs::path>& files) {
    std::wstring line = L"\"" + cli.wstring() + L"\" add \"" + archive.wstring() + L"\"";
    for (const fs::path& file : files) {
        line += L" \"" + file.wstring() + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

void WriteRandom(const fs::path& file, std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    std::ofstream(file, std::ios::binary) << bytes;
}

struct Shape {
    const char* name;
    std::size_t entries;
    unsigned seed;
};

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    tesserine::benchwindow::StartWindowRuntime();

    const fs::path temp = tesserine::benchwindow::TempFolder();
    const fs::path scratch = temp / L"tesserine save bench";
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    fs::create_directories(scratch / L"files");

    BenchPrompts prompts;
    tesserine::InstallPrompts(&prompts);
    auto form = std::make_unique<tesserine::ui::FrmMain>(tesserine::ui::FrmMainOptions{{}, false});
    if (!form->Show()) {
        std::fprintf(stderr, "the window could not be created\n");
        return 1;
    }
    Pump();
    const fs::path cli = CliPath();
    bool ok = true;

    const Shape shapes[] = {{"replace one 1 MiB entry, 741 entries, 130 MiB", 741, 42},
                            {"add 100 files, 12,649 entries, 130 MiB", 12649, 43}};
    for (const Shape& shape : shapes) {
        const fs::path pristine = scratch / L"pristine.lgp";
        const fs::path edited = scratch / L"edited.lgp";
        tesserine::testkit::WriteSyntheticArchive(pristine, shape.entries, 130u << 20, shape.seed);
        std::vector<fs::path> files;
        if (shape.entries == 741) {
            // A file named as an entry at the top replaces it, in the window and the CLI alike.
            form->ListLGP(pristine.wstring());
            for (const auto& row : form->Rows()) {
                if (row.Folder.empty()) {
                    files.push_back(scratch / L"files" /
                                    tesserine::archive::WideFromCp1252(row.Name));
                    break;
                }
            }
            WriteRandom(files.front(), 1u << 20, 1);
        } else {
            for (int i = 1; i <= 100; ++i) {
                files.push_back(scratch / L"files" / (L"added_" + std::to_wstring(i) + L".tex"));
                WriteRandom(files.back(), 4096 + i * 97, i);
            }
        }
        std::vector<std::wstring> dropped;
        for (const fs::path& file : files) {
            dropped.push_back(file.wstring());
        }

        std::vector<double> window, line, ratios, edit, listing, recording;
        for (int run = 0; run < runs; ++run) {
            CopyFileW(pristine.c_str(), edited.c_str(), FALSE);
            form->ListLGP(edited.wstring());
            recording.push_back(Milliseconds([&] { form->AddFiles(dropped); }));
            ok = ok && form->ChangesPending();
            const double w = Milliseconds([&] {
                form->RunCommand(IDM_SAVE);
                MSG msg;
                while (form->ExtractRunning() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            });
            ok = ok && !form->ChangesPending();
            // The closing line ends "in Ts": the edit's own time, without the listing after it.
            const std::wstring closing = form->StatusText();
            const auto in = closing.rfind(L" in ");
            edit.push_back(in == std::wstring::npos
                               ? 0
                               : 1000 * std::wcstod(closing.c_str() + in + 4, nullptr));
            const double relist = Milliseconds([&] { form->ListLGP(edited.wstring()); });
            listing.push_back(relist);
            CopyFileW(pristine.c_str(), edited.c_str(), FALSE);
            const double c = Milliseconds([&] { ok = RunCli(cli, edited, files) && ok; });
            window.push_back(w);
            line.push_back(c);
            ratios.push_back(w / c);
        }
        std::printf("%s:\n  window Save %.1f ms, tesserine-cli.exe add %.1f ms (medians of %d), "
                    "window/cli median of the rounds %.2f (goal at most 1.2)\n"
                    "  of the window's: the edit %.1f ms; a listing of the result alone %.1f ms; "
                    "the change made pending (before Save) %.1f ms\n",
                    shape.name, Median(window), Median(line), runs, Median(ratios), Median(edit),
                    Median(listing), Median(recording));
        std::printf("  rounds (window / cli, ms):");
        for (std::size_t k = 0; k < window.size(); ++k) {
            std::printf(" %.0f/%.0f", window[k], line[k]);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    form.reset();
    tesserine::InstallPrompts(nullptr);
    fs::remove_all(scratch, ignored);
    CoUninitialize();
    if (!ok || prompts.messages != 0) {
        std::fprintf(stderr, "a save or an add failed (%d messages)\n", prompts.messages);
        return 1;
    }
    return 0;
}
