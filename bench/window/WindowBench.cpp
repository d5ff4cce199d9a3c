// Lists a synthetic archive of 50,000 entries into the real main window, several times,
// and prints how long each listing took until the list had painted its rows.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "LgpWriter.h"
#include "platform/Prompts.h"
#include "ui/frmMain.h"

namespace {

class CountingPrompts : public tesserine::BasicPrompts {
public:
    int ShowMessage(HWND, const std::wstring&, const std::wstring&, UINT) override {
        ++messages;
        return IDOK;
    }
    int messages = 0;
};

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_COOL_CLASSES |
                                                        ICC_USEREX_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    std::filesystem::path archive = std::filesystem::path(temp) / L"tesserine window bench.lgp";
    tesserine::testkit::WriteSyntheticArchive(archive, count, count * 2048, 7);

    CountingPrompts prompts;
    tesserine::InstallPrompts(&prompts);
    auto form = std::make_unique<tesserine::ui::FrmMain>(tesserine::ui::FrmMainOptions{{}, false});
    if (!form->Show()) {
        std::fprintf(stderr, "the window could not be created\n");
        return 1;
    }
    Pump();

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        form->SetCurrentLGP(archive.wstring());
        form->ListLGP(archive.wstring());
        UpdateWindow(form->FileList());
        Pump();
        auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    int rows = ListView_GetItemCount(form->FileList());
    form.reset();
    tesserine::InstallPrompts(nullptr);
    std::filesystem::remove(archive);

    std::sort(times.begin(), times.end());
    std::printf("listed %d entries into the window: best %.1f ms, median %.1f ms, worst %.1f ms"
                " (%d runs, %d messages)\n",
                rows, times.front(), times[times.size() / 2], times.back(), runs, prompts.messages);
    return rows == static_cast<int>(count) && prompts.messages == 0 ? 0 : 1;
}
