// The main window's load and unload: the window restored from the settings and saved back.
#include "ui/frmMain.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "archive/Archive.h"
#include "settings/Settings.h"
#include "ui/VersionInfo.h"

namespace tesserine::ui {

namespace names = settings::names;

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// A stored flag: "1" on, "0" off, anything else (a setting never repaired) the default.
bool FlagSetting(const wchar_t* name, bool fallback) {
    std::wstring text = settings::ReadSetting(name);
    if (text == L"1") {
        return true;
    }
    if (text == L"0") {
        return false;
    }
    return fallback;
}

} // namespace

bool FitsInPixels(double twips, int dpi) {
    // Far beyond any screen, yet a place plus a size of it stays within the coordinates.
    constexpr double kMostPixels = 1 << 29;
    const double pixels = twips * dpi / 1440.0;
    return std::isfinite(pixels) && std::fabs(pixels) <= kMostPixels;
}

RECT OnScreen(const RECT& place) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return place;
    }
    const RECT& work = monitor.rcWork;
    RECT seen{};
    IntersectRect(&seen, &place, &work);
    const long long area = 1LL * (place.right - place.left) * (place.bottom - place.top);
    const long long shown = 1LL * (seen.right - seen.left) * (seen.bottom - seen.top);
    if (area <= 0 || shown * 2 >= area) {
        return place;
    }
    // Moved, not resized: as much of the window inside the work area as fits, its
    // top left corner always.
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    const int x = std::max<int>(work.left, std::min<int>(place.left, work.right - width));
    const int y = std::max<int>(work.top, std::min<int>(place.top, work.bottom - height));
    return RECT{x, y, x + width, y + height};
}

std::wstring ArchiveArgument(const wchar_t* commandLine) {
    if (!commandLine) {
        return {};
    }
    std::wstring_view line(commandLine);
    std::size_t i = 0;
    // The program's own name, quoted or up to the first blank.
    if (i < line.size() && line[i] == L'"') {
        std::size_t close = line.find(L'"', 1);
        i = close == std::wstring_view::npos ? line.size() : close + 1;
    }
    while (i < line.size() && !IsBlank(line[i])) {
        ++i;
    }
    while (i < line.size() && IsBlank(line[i])) {
        ++i;
    }
    std::wstring_view rest = line.substr(i);
    while (!rest.empty() && IsBlank(rest.back())) {
        rest.remove_suffix(1);
    }
    if (rest.size() >= 2 && rest.front() == L'"' && rest.back() == L'"') {
        rest = rest.substr(1, rest.size() - 2);
    }
    return std::wstring(rest);
}

void FrmMain::Load() {
    CaptureLayout();

    // Place and size in twips; texts the start-up could not repair fall back to defaults.
    double screenWidth = PixelsToTwipsX(GetSystemMetrics(SM_CXSCREEN));
    double screenHeight = PixelsToTwipsY(GetSystemMetrics(SM_CYSCREEN));
    double left = settings::LeadingNumber(settings::ReadSetting(names::Left));
    double top = settings::LeadingNumber(settings::ReadSetting(names::Top));
    double height = settings::LeadingNumber(settings::ReadSetting(names::Height));
    double width = settings::LeadingNumber(settings::ReadSetting(names::Width));
    // A stored number such as 1e308 passes the repairs but has no place on any screen.
    auto fits = [this](double twips) { return FitsInPixels(twips, std::max(dpiX_, dpiY_)); };
    if (width < 6825 || !fits(width)) {
        width = settings::kDefaultWindowWidth;
    }
    if (height < 7695 || !fits(height)) {
        height = settings::kDefaultWindowHeight;
    }
    if (left < 1 || !fits(left)) {
        left = (screenWidth - settings::kDefaultWindowWidth) / 2;
    }
    if (top < 1 || !fits(top)) {
        top = (screenHeight - settings::kDefaultWindowHeight) / 2;
    }
    RECT place = OnScreen(RECT{TwipsToPixelsX(left), TwipsToPixelsY(top),
                               TwipsToPixelsX(left) + TwipsToPixelsX(width),
                               TwipsToPixelsY(top) + TwipsToPixelsY(height)});
    SetWindowPos(Handle(), nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);

    startMaximized_ = settings::ReadSetting(names::Maximized) == L"1";

    std::wstring view = settings::ReadSetting(names::View);
    int mode = view.size() == 1 && view[0] >= L'0' && view[0] <= L'3' ? view[0] - L'0' : 3;
    viewMode_ = mode;
    ApplyListStyle();

    SendMessageW(coolBar_, RB_SHOWBAND, 0, FlagSetting(names::Standard, true));
    SendMessageW(coolBar_, RB_SHOWBAND, 1, FlagSetting(names::Address, true));
    if (!BandShown(0) && !BandShown(1)) {
        ShowWindow(coolBar_, SW_HIDE);
    }
    ShowStatusBar(FlagSetting(names::Status, true));
    associateChecked_ = settings::ReadSetting(names::Associate) == L"1";

    archiveCommandsEnabled_ = false;
    SendMessageW(prgExtract_, PBM_SETPOS, 100, 0);
    ShowVersionLine();
    UpdateCommandStates();

    FillRecent(settings::SplitRecent(settings::ReadSetting(names::Recent)));
    loaded_ = true;
    ArrangeControls();

    if (options_.commandLine.empty()) {
        SetWindowTextW(Handle(), L"Tesserine");
        return;
    }
    currentLGP_ = options_.commandLine;
    ListLGP(currentLGP_);
    ShowArchiveCaption();
}

void FrmMain::ShowVersionLine() {
    ProgramVersion version = ReadProgramVersion();
    std::wstring notice = version.legalCopyright;
    static constexpr std::wstring_view kWord = L"Copyright";
    for (std::size_t at = notice.find(kWord); at != std::wstring::npos;
         at = notice.find(kWord, at)) {
        notice.erase(at, kWord.size());
    }
    std::wstring line = FormatVersionLine(version) + notice;
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void FrmMain::Unload() {
    if (unloaded_ || !loaded_) {
        return;
    }
    unloaded_ = true;
    HWND window = Handle();
    if (IsIconic(window)) {
        // A minimized window keeps the place, size and state of the last save.
    } else if (IsZoomed(window)) {
        settings::WriteSetting(names::Maximized, L"1");
    } else {
        RECT frame{};
        GetWindowRect(window, &frame);
        settings::WriteSetting(names::Left, settings::NumberText(PixelsToTwipsX(frame.left)));
        settings::WriteSetting(names::Top, settings::NumberText(PixelsToTwipsY(frame.top)));
        settings::WriteSetting(names::Height,
                               settings::NumberText(PixelsToTwipsY(frame.bottom - frame.top)));
        settings::WriteSetting(names::Width,
                               settings::NumberText(PixelsToTwipsX(frame.right - frame.left)));
        settings::WriteSetting(names::Maximized, L"0");
    }
    settings::WriteSetting(names::View, std::to_wstring(viewMode_));
    settings::WriteSetting(names::Standard, BandShown(0) ? L"1" : L"0");
    settings::WriteSetting(names::Address, BandShown(1) ? L"1" : L"0");
    settings::WriteSetting(names::Status, StatusBarShown() ? L"1" : L"0");
    settings::WriteSetting(names::Recent, settings::JoinRecent(RecentTexts()));
}

} // namespace tesserine::ui
