// The preview pane under load, run by hand (under Wine: build/win/wine-exec):
//   preview_bench [STEPS [RUNS [ROUNDS [table] [rows=N]]]]
// times a selection change to the picture of a 512 x 512 8-bit texture on the screen, and
// the Down arrow held through STEPS (1,000) 256 x 256 textures at the keyboard's repeat
// rate: the window's thread's time for each message it handles meanwhile (the key, the
// list's and the pane's paints, a picture taken in), which should stay under a frame, beside
// the same with the pane hidden. "table" adds the count and time of each kind of message (and
// of the list's notifications and the messages sent to it meanwhile); "rows=N" lists N
// entries, small textures after the ones held through, as an archive of many entries does.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchWindow.h"
#include "LgpWriter.h"
#include "TexWriter.h"
#include "platform/Prompts.h"
#include "ui/PreviewPane.h"
#include "ui/frmMain.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Times {
    std::vector<double> ms;
    double At(double share) {
        if (ms.empty()) {
            return 0;
        }
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(share * ms.size()))];
    }
};

// An 8-bit texture of 256 colours, its pixels a pattern of `seed`.
std::string Texture(std::uint32_t side, unsigned seed) {
    tesserine::testkit::TexSpec spec;
    spec.width = side;
    spec.height = side;
    for (std::uint32_t i = 0; i < 256; ++i) {
        spec.colours.push_back(0xFF000000u | ((i * 7 + seed) & 0xFF) << 16 | (i * 3) << 8 | i);
    }
    spec.pixels.resize(static_cast<std::size_t>(side) * side);
    for (std::size_t i = 0; i < spec.pixels.size(); ++i) {
        spec.pixels[i] = static_cast<char>((i / side + i % side + seed) & 0xFF);
    }
    return tesserine::testkit::BuildTex(spec);
}

// `count` textures of `side` pixels, then small ones up to `rows` entries, listed after them.
void WriteTextures(const fs::path& path, std::size_t count, std::uint32_t side,
                   std::size_t rows = 0) {
    rows = std::max(rows, count);
    tesserine::testkit::LgpWriter w;
    w.Header(static_cast<std::int32_t>(rows));
    std::int64_t at = 16 + 27 * static_cast<std::int64_t>(rows) + 3602;
    const std::string small = Texture(8, 0);
    for (std::size_t i = 0; i < rows; ++i) {
        char name[20];
        std::snprintf(name, sizeof(name), "%c%05zu.TEX", i < count ? 'T' : 'U', i);
        const std::string data = i < count ? Texture(side, static_cast<unsigned>(i)) : small;
        w.Entry(static_cast<int>(i + 1), name, static_cast<std::int32_t>(at));
        w.Block(at, name, data);
        at += 24 + static_cast<std::int64_t>(data.size());
    }
    w.Save(path);
}

// The pane's own messages (its paints, a picture taken in), timed apart as well.
HWND g_pane = nullptr;
bool g_tabulate = false;
std::map<std::wstring, std::pair<int, double>> g_table;
Times g_paneMessages;

// Inside the messages: the list's notifications to the window and the list's own messages
// sent to it meanwhile (a paint from within the key), counted and timed by kind.
std::map<std::wstring, std::pair<int, double>> g_inner;
int g_depth = 0;

void Tabulate(const std::wstring& key, double ms) {
    auto& [count, total] = g_inner[key];
    ++count;
    total += ms;
}

LRESULT CALLBACK TimeNotify(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    if (message != WM_NOTIFY) {
        return DefSubclassProc(hwnd, message, wp, lp);
    }
    const auto start = Clock::now();
    const LRESULT result = DefSubclassProc(hwnd, message, wp, lp);
    const auto* header = reinterpret_cast<const NMHDR*>(lp);
    std::wstring key = L"notify " + std::to_wstring(static_cast<int>(header->code));
    if (header->code == NM_CUSTOMDRAW) {
        key += L" stage " + std::to_wstring(reinterpret_cast<const NMCUSTOMDRAW*>(lp)->dwDrawStage);
    }
    Tabulate(key, Since(start));
    return result;
}

LRESULT CALLBACK TimeList(HWND hwnd, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    const auto start = Clock::now();
    ++g_depth;
    const LRESULT result = DefSubclassProc(hwnd, message, wp, lp);
    --g_depth;
    Tabulate(std::wstring(g_depth ? L"list inner " : L"list outer ") + std::to_wstring(message),
             Since(start));
    return result;
}

// The system calls of the common controls (the list view), timed through their import table;
// a call made within another timed one counts in both.
template <typename F> struct Hooked;
template <typename R, typename... A> struct Hooked<R(WINAPI*)(A...)> {
    template <const wchar_t* Name> static R WINAPI Call(A... a) {
        const auto start = Clock::now();
        R result = real(a...);
        Tabulate(std::wstring(L"comctl32 calls ") + Name, Since(start));
        return result;
    }
    static inline R(WINAPI* real)(A...) = nullptr;
};

#define TIMED(fn)                                                                                  \
    {                                                                                              \
#fn, reinterpret_cast < void*>(&Hooked <decltype(&fn)>::Call <k_##fn>),                    \
            reinterpret_cast < void**>(&Hooked <decltype(&fn)>::real)                              \
    }
#define NAME(fn) constexpr wchar_t k_##fn[] = L## #fn;
NAME(ScrollWindowEx)
NAME(UpdateWindow)
NAME(InvalidateRect)
NAME(RedrawWindow)
NAME(SetScrollInfo)
NAME(GetScrollInfo)
NAME(GetScrollPos)
NAME(BeginPaint)
NAME(EndPaint)
NAME(BitBlt)
NAME(CreateCompatibleBitmap)
NAME(ExtTextOutW)
NAME(DrawTextW)
NAME(FillRect)
NAME(DrawFocusRect)
NAME(SendMessageW)
NAME(GetDCEx)
NAME(ReleaseDC)

void HookListCalls() {
    struct Hook {
        const char* name;
        void* timed;
        void** real;
    };
    static const Hook hooks[] = {
        TIMED(ScrollWindowEx),
        TIMED(UpdateWindow),
        TIMED(InvalidateRect),
        TIMED(RedrawWindow),
        TIMED(SetScrollInfo),
        TIMED(GetScrollInfo),
        TIMED(GetScrollPos),
        TIMED(BeginPaint),
        TIMED(EndPaint),
        TIMED(BitBlt),
        TIMED(CreateCompatibleBitmap),
        TIMED(ExtTextOutW),
        TIMED(DrawTextW),
        TIMED(FillRect),
        TIMED(DrawFocusRect),
        TIMED(SendMessageW),
        TIMED(GetDCEx),
        TIMED(ReleaseDC),
    };
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(L"comctl32.dll"));
    if (!base) {
        return;
    }
    const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imp->Name; ++imp) {
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const char* name =
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
            for (const Hook& hook : hooks) {
                if (std::strcmp(hook.name, name) == 0) {
                    DWORD old = 0;
                    VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
                    *hook.real = reinterpret_cast<void*>(slots->u1.Function);
                    slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook.timed);
                    VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
                }
            }
        }
    }
}

// The kind of each message timed, beside its time, to tell what made a step slow.
std::vector<std::wstring> g_kinds;
std::vector<std::wstring> g_slowSteps;

// Handles one message as the program's loop does; its time on the window's thread.
bool DispatchOne(tesserine::ui::FrmMain& form, Times& each, DWORD waitMs) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT) != WAIT_OBJECT_0) {
        return false;
    }
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        return false;
    }
    const auto start = Clock::now();
    if (!form.TranslateAccelerators(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    each.ms.push_back(Since(start));
    if (msg.hwnd == g_pane && g_pane) {
        g_paneMessages.ms.push_back(each.ms.back());
    }
    if (g_tabulate) {
        wchar_t cls[64] = {};
        GetClassNameW(msg.hwnd, cls, 64);
        const std::wstring key = std::wstring(cls) + L" " + std::to_wstring(msg.message);
        auto& [count, total] = g_table[key];
        ++count;
        total += each.ms.back();
        g_kinds.resize(each.ms.size());
        g_kinds.back() = key;
    }
    return true;
}

// The messages of the next `ms` milliseconds; the controls' own timers never let the
// queue run dry for long.
void Drain(tesserine::ui::FrmMain& form, Times& each, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    const auto most = end + std::chrono::seconds(10);
    while (Clock::now() < end || (form.Preview()->Loading() && Clock::now() < most)) {
        DispatchOne(form, each, 10);
    }
}

void Focus(HWND list, int item) {
    ListView_SetItemState(list, item, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
}

} // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
    std::size_t rows = 0;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        g_tabulate = g_tabulate || option == "table";
        if (option.rfind("rows=", 0) == 0) {
            rows = static_cast<std::size_t>(std::atoll(option.c_str() + 5));
        }
    }

    tesserine::benchwindow::StartWindowRuntime();

    const fs::path temp = tesserine::benchwindow::TempFolder();
    const fs::path scratch = temp / L"tesserine preview bench";
    fs::create_directories(scratch);
    const fs::path big = scratch / L"big textures.lgp";
    const fs::path many = scratch / L"many textures.lgp";
    WriteTextures(big, 2, 512);
    WriteTextures(many, static_cast<std::size_t>(steps) + 1, 256, rows);

    tesserine::BasicPrompts prompts;
    tesserine::InstallPrompts(&prompts);
    auto form = std::make_unique<tesserine::ui::FrmMain>(tesserine::ui::FrmMainOptions{{}, false});
    if (!form->Show()) {
        std::fprintf(stderr, "the window could not be created\n");
        return 1;
    }
    form->ShowPreview(true);
    HWND list = form->FileList();
    const tesserine::ui::PreviewPane& pane = *form->Preview();
    Times idle;

    // A selection change to the picture painted, between the two 512 x 512 textures.
    form->ListLGP(big.wstring());
    Times toPicture, selecting, taken, painting;
    for (int run = 0; run < runs; ++run) {
        Drain(*form, idle, 250); // a click after a rest, not a key held down
        const auto start = Clock::now();
        Focus(list, run % 2);
        selecting.ms.push_back(Since(start));
        while ((pane.Loading() || !pane.Shows(form->CurrentLGP(), form->Rows()[run % 2])) &&
               Since(start) < 10000) {
            DispatchOne(*form, idle, 50);
        }
        taken.ms.push_back(Since(start));
        UpdateWindow(form->PreviewWindow());
        toPicture.ms.push_back(Since(start));
        painting.ms.push_back(toPicture.ms.back() - taken.ms.back());
    }
    // What a worker's start costs the window's thread alone, beside the selection's time.
    Times threadStart;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        std::thread idleWorker([] {});
        threadStart.ms.push_back(Since(start));
        idleWorker.join();
    }
    const bool pictureShown = pane.Content().kind == tesserine::ui::PreviewContent::Picture &&
                              pane.Content().width == 512;

    // The Down arrow held: a key every 33 ms (Windows' fastest repeat); each step's time on
    // the window's thread is the key's and that of every message up to the next key. Rounds
    // with the pane hidden (the list alone) and shown alternate, for the machine's noise.
    form->ListLGP(many.wstring());
    auto hold = [&](bool shown, Times& perStep, Times& messages) {
        form->ShowPreview(shown);
        // The key is held from the first row alone, not beside the last one of a round.
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        Focus(list, 0);
        SetFocus(list);
        Drain(*form, messages, 300);
        messages.ms.clear();
        const auto held = Clock::now();
        for (int step = 0; step < steps; ++step) {
            const auto due = held + std::chrono::milliseconds(33 * (step + 1));
            const std::size_t first = messages.ms.size();
            PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0x40000001); // a repeat
            DispatchOne(*form, messages, 0);
            while (Clock::now() < due) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
                DispatchOne(*form, messages,
                            static_cast<DWORD>(std::max<long long>(0, left.count())));
            }
            double sum = 0;
            for (std::size_t i = first; i < messages.ms.size(); ++i) {
                sum += messages.ms[i];
            }
            perStep.ms.push_back(sum);
            if (g_tabulate && sum >= 16) {
                std::wstring what =
                    L"slow step " + std::to_wstring(step) + L" (" + std::to_wstring(sum) + L" ms):";
                for (std::size_t i = first; i < messages.ms.size() && i < g_kinds.size(); ++i) {
                    what += L" " + g_kinds[i] + L"=" + std::to_wstring(messages.ms[i]);
                }
                g_slowSteps.push_back(what);
            }
        }
        // Once the key is let go the last row's picture comes.
        Drain(*form, messages, 0);
        Drain(*form, messages, 100);
        const int last = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
        return last == steps &&
               (!shown || (pane.Shows(form->CurrentLGP(), form->Rows()[last]) &&
                           pane.Content().kind == tesserine::ui::PreviewContent::Picture));
    };
    g_pane = form->PreviewWindow();
    if (g_tabulate) {
        SetWindowSubclass(form->Handle(), TimeNotify, 1, 0);
        SetWindowSubclass(list, TimeList, 1, 0);
        if (HWND header = ListView_GetHeader(list)) {
            SetWindowSubclass(header, TimeList, 2, 0);
        }
        HookListCalls();
    }
    bool followed = true;
    std::vector<double> ratios;
    Times alone, withPane, messages;
    for (int round = 0; round < rounds; ++round) {
        Times a, b;
        followed = hold(false, a, messages) && followed;
        followed = hold(true, b, messages) && followed;
        ratios.push_back(b.At(0.5) / std::max(0.001, a.At(0.5)));
        alone.ms.insert(alone.ms.end(), a.ms.begin(), a.ms.end());
        withPane.ms.insert(withPane.ms.end(), b.ms.begin(), b.ms.end());
    }
    std::sort(ratios.begin(), ratios.end());
    auto over = [](const std::vector<double>& ms) {
        return static_cast<long long>(
            std::count_if(ms.begin(), ms.end(), [](double t) { return t >= 16; }));
    };

    form.reset();
    tesserine::InstallPrompts(nullptr);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);

    for (const auto& [key, value] : g_table) {
        std::printf("%ls: %d, %.0f ms\n", key.c_str(), value.first, value.second);
    }
    for (const std::wstring& slow : g_slowSteps) {
        std::printf("%ls\n", slow.c_str());
    }
    for (const auto& [key, value] : g_inner) {
        std::printf("%ls: %d, %.1f ms\n", key.c_str(), value.first, value.second);
    }
    std::printf(
        "selection change to a 512 x 512 8-bit picture shown: median %.1f ms, slowest %.1f ms "
        "(%d runs); medians of its parts: the selection %.1f ms, until the picture is taken in "
        "%.1f ms, its paint %.1f ms; an empty worker thread's start %.2f ms\n",
        toPicture.At(0.5), toPicture.At(1.0), runs, selecting.At(0.5), taken.At(0.5),
        painting.At(0.5), threadStart.At(0.5));
    std::printf("Down arrow held through %d textures of 256 x 256 (%zu rows listed), a key every "
                "33 ms, %d rounds "
                "each: the window's thread per step, the list alone: median %.2f ms, 90th %.2f "
                "ms, 99th %.2f ms, slowest %.2f ms, %lld of %zu at 16 ms or more; with the pane: "
                "median %.2f ms, 90th %.2f ms, 99th %.2f ms, slowest %.2f ms, %lld of %zu at 16 ms "
                "or more; with/alone "
                "medians, median of the rounds' ratios %.2f; the pane's own messages median %.2f "
                "ms, slowest %.2f ms; the last row's picture %s\n",
                steps, std::max(rows, static_cast<std::size_t>(steps) + 1), rounds, alone.At(0.5),
                alone.At(0.9), alone.At(0.99), alone.At(1.0), over(alone.ms), alone.ms.size(),
                withPane.At(0.5), withPane.At(0.9), withPane.At(0.99), withPane.At(1.0),
                over(withPane.ms), withPane.ms.size(), ratios[ratios.size() / 2],
                g_paneMessages.At(0.5), g_paneMessages.At(1.0), followed ? "shown" : "NOT SHOWN");
    CoUninitialize();
    return pictureShown && followed ? 0 : 1;
}
