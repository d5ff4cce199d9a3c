// The real main window under load, run by hand (under Wine: build/win/wine-exec):
//   window_bench [ENTRIES [RUNS [noextract]]]
// lists a synthetic archive of ENTRIES (50,000) entries into the window, sorts it by each
// column, times filter keystrokes and folder choices in the folder tree (of a magic-like
// archive of as many entries), and extracts every row of a 3,000-entry archive through the
// window and through tesserine-cli.exe (found beside the build's src/cli) in the same run, on the
// same files.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchWindow.h"
#include "LgpWriter.h"
#include "platform/Prompts.h"
#include "ui/frmMain.h"

namespace {

namespace fs = std::filesystem;
using tesserine::benchwindow::CliPath;
using tesserine::benchwindow::Median;
using tesserine::benchwindow::Milliseconds;
using tesserine::benchwindow::Pump;

// Lets the bench run unattended: a message is answered OK and counted, and a request for a folder
// gets the path stored beforehand.
class BenchPrompts : public tesserine::BasicPrompts {
public:
    int ShowMessage(HWND, const std::wstring&, const std::wstring&, UINT) override {
        ++messages;
        return IDOK;
    }
    std::wstring BrowseForFolder(HWND, const std::wstring&, const std::wstring&) override {
        return folder;
    }
    // Must still be 0 at the end, since one message is enough to turn the exit code to 1.
    int messages = 0;
    // Set before the extraction is started, because BrowseForFolder returns whatever it holds at
    // that moment.
    std::wstring folder;
};

// The samples of one measurement in milliseconds, added in the order they were taken.
struct Times {
    std::vector<double> ms;
    // Sorts the samples in place, so their order by run is lost after the first call. An even
    // number of samples gives the upper of the two middle ones: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and
    // index 2 gives 3. With no samples, as when extraction is left out, the result is 0.
    double Median() {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
};

// Runs one extraction to its end and returns true only for exit code 0. Process start and exit
// fall inside the caller's timing. Paths are quoted because the scratch folder and the archive
// have spaces in their names.
bool RunCli(const fs::path& cli, const fs::path& archive, const fs::path& folder) {
    std::wstring line = L"\"" + cli.wstring() + L"\" extract \"" + archive.wstring() + L"\" \"" +
                        folder.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // The three handles stay null from the initialiser, so the child's output is not mixed into
    // the report.
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to its command line, so it gets the string's own buffer and not a
    // constant pointer.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    // Starts as a failure, so an exit code that can't be read does not count as success.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code == 0;
}

// A folder that doesn't exist yet is no error here. Callers run this outside the timed part, so
// both sides start from an empty folder and neither pays for the clearing.
void EmptyFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
}

} // namespace

int main(int argc, char** argv) {
    std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // Many quick rounds of the list alone, alternated with another build, leave it out.
    const bool extract = !(argc > 3 && std::string(argv[3]) == "noextract");

    tesserine::benchwindow::StartWindowRuntime();

    const fs::path temp = tesserine::benchwindow::TempFolder();
    const fs::path scratch = temp / L"tesserine window bench";
    fs::create_directories(scratch);
    const fs::path big = scratch / L"big.lgp";
    // The size grows with the count: 50,000 entries give 102,400,000 bytes.
    tesserine::testkit::WriteSyntheticArchive(big, count, count * 2048, 7);

    BenchPrompts prompts;
    tesserine::InstallPrompts(&prompts);
    auto form = std::make_unique<tesserine::ui::FrmMain>(tesserine::ui::FrmMainOptions{{}, false});
    if (!form->Show()) {
        std::fprintf(stderr, "the window could not be created\n");
        return 1;
    }
    Pump();

    Times listing;
    for (int run = 0; run < runs; ++run) {
        listing.ms.push_back(Milliseconds([&] {
            form->SetCurrentLGP(big.wstring());
            form->ListLGP(big.wstring());
            // UpdateWindow paints at once what is waiting to be painted, so the drawing is part of
            // the measured time.
            UpdateWindow(form->FileList());
            Pump();
        }));
    }
    // Asked of the list control itself, before another archive is listed. The exit code compares
    // it with the count requested.
    const int rows = ListView_GetItemCount(form->FileList());

    Times sorting;
    for (int run = 0; run < runs; ++run) {
        // Column 0 comes twice, so the second call asks for the column just sorted by. Each run
        // adds five samples, 25 in five runs.
        for (int column : {1, 2, 3, 0, 0}) {
            sorting.ms.push_back(Milliseconds([&] {
                form->SortByColumn(column);
                UpdateWindow(form->FileList());
            }));
        }
    }

    // Filter keystrokes: a text typed letter by letter, a wildcard pattern, then erased.
    Times filtering;
    form->ShowFilterBar();
    const wchar_t* const typed[] = {L"a",   L"ab",  L"abc", L"ab",     L"a",     L"",
                                    L"*",   L"*.",  L"*.t", L"*.te",   L"*.tex", L"*.te",
                                    L"*.t", L"*.",  L"*",   L"",       L"?",     L"??",
                                    L"",    L"a*p", L"a*",  L"a*.hrc", L"a",     L""};
    std::size_t shownAtTex = 0;
    for (int run = 0; run < runs; ++run) {
        for (const wchar_t* text : typed) {
            filtering.ms.push_back(Milliseconds([&] {
                form->SetFilterText(text);
                UpdateWindow(form->FileList());
            }));
            // Compared as a string, since comparing the pointers would not compare the text.
            if (std::wstring(text) == L"*.tex") {
                shownAtTex = form->ShownRowCount();
            }
        }
    }
    form->HideFilterBar();
    // Covers single keystrokes of all runs, so one slow step shows here even when the median hides
    // it.
    double worstFilter = *std::max_element(filtering.ms.begin(), filtering.ms.end());

    Times ordering; // the rows' reordering alone, without the list control
    // A copy, so that SortRows leaves the window's own rows alone. The ranks are computed once,
    // outside the timing.
    std::vector<tesserine::archive::LGPEntry> copy = form->Rows();
    const auto ranks = tesserine::ui::NameRanks(copy);
    for (int run = 0; run < runs; ++run) {
        for (int column : {1, 2, 3, 0}) {
            ordering.ms.push_back(
                Milliseconds([&] { tesserine::ui::SortRows(copy, column, run % 2 == 0, ranks); }));
        }
    }

    // The folder tree: a magic-like archive of as many entries listed with its tree, then
    // each folder chosen in turn (the root last), the list following each choice.
    const fs::path magic = scratch / L"magic.lgp";
    tesserine::testkit::WriteMagicLikeArchive(magic, count, count / 4, 5);
    Times treeListing, choosing;
    for (int run = 0; run < runs; ++run) {
        treeListing.ms.push_back(Milliseconds([&] {
            form->SetCurrentLGP(magic.wstring());
            form->ListLGP(magic.wstring());
            UpdateWindow(form->FileList());
            Pump();
        }));
    }
    const std::size_t folders = form->Folders().Nodes().size();
    for (int run = 0; run < runs; ++run) {
        // The index is unsigned, so it is tested before it is lowered: three folders give 2, 1, 0
        // and the loop stops without wrapping round.
        for (std::size_t node = folders; node-- > 0;) {
            choosing.ms.push_back(Milliseconds([&] {
                form->ChooseFolder(node);
                UpdateWindow(form->FileList());
            }));
        }
    }
    const double worstChoice = *std::max_element(choosing.ms.begin(), choosing.ms.end());

    // Extraction: the window and the CLI alternate on the same archive and folder.
    const fs::path small = scratch / L"three thousand.lgp";
    tesserine::testkit::WriteSyntheticArchive(small, 3000, 3000 * 8192, 11);
    const fs::path out = scratch / L"out";
    prompts.folder = out.wstring();
    form->SetCurrentLGP(small.wstring());
    form->ListLGP(small.wstring());
    Times window, cli;
    bool cliOk = true;
    const fs::path cliPath = CliPath();
    // At least three rounds even when RUNS is smaller. With noextract the loop is skipped, the
    // medians stay 0 and cliOk stays true.
    for (int run = 0; extract && run < std::max(runs, 3); ++run) {
        EmptyFolder(out);
        form->SelectAllRows();
        window.ms.push_back(Milliseconds([&] {
            form->ExtractCommand();
            MSG msg;
            // ExtractCommand can return while the extraction is still running, so messages are
            // dispatched until it ends. GetMessageW gives 0 for WM_QUIT and -1 for an error, and
            // both leave the loop.
            while (form->ExtractRunning() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }));
        EmptyFolder(out);
        // RunCli stands first so that it still runs after an earlier failure; the other way round,
        // && would skip it and an empty call would be timed.
        cli.ms.push_back(Milliseconds([&] { cliOk = RunCli(cliPath, small, out) && cliOk; }));
    }
    // The window goes before the prompts are uninstalled and before the scratch folder with its
    // archives is deleted.
    form.reset();
    tesserine::InstallPrompts(nullptr);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);

    std::printf("listed %d entries into the window: median %.1f ms\n", rows, listing.Median());
    std::printf("sorted %d rows by a column: median %.1f ms (the rows alone %.1f ms)\n", rows,
                sorting.Median(), ordering.Median());
    std::printf("filter keystrokes on %d rows: median %.1f ms, slowest %.1f ms (*.tex shows "
                "%zu)\n",
                rows, filtering.Median(), worstFilter, shownAtTex);
    std::printf("folder tree of %zu rows, %zu folders: listing %.1f ms, choosing a folder "
                "median %.1f ms, slowest %.1f ms\n",
                count, folders, treeListing.Median(), choosing.Median(), worstChoice);
    const double w = window.Median(), c = cli.Median();
    if (extract) {
        std::printf("extracted 3000 entries: window %.1f ms, tesserine-cli.exe %.1f ms (%s), "
                    "window/cli %.2f\n",
                    w, c, cliOk ? "ok" : "FAILED", c > 0 ? w / c : 0.0);
    }
    CoUninitialize();
    // The conditional applies to the whole chain: 0 only if the row count matched, no message
    // appeared and each CLI run succeeded.
    return rows == static_cast<int>(count) && prompts.messages == 0 && cliOk ? 0 : 1;
}
