// The main window's load and unload: the window restored from the settings and saved back.
#include "ui/frmMain.h"
#include "ui/WindowHelpers.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

#include "archive/Archive.h"
#include "settings/WindowSettings.h"
#include "ui/VersionInfo.h"

namespace tesserine::ui {

namespace {

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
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

    // A stored number such as 1e308 passes the repairs but has no place on any screen.
    const settings::WindowSettings stored = settings::ReadWindowSettings(
        {PixelsToTwipsX(GetSystemMetrics(SM_CXSCREEN)),
         PixelsToTwipsY(GetSystemMetrics(SM_CYSCREEN))},
        [this](double twips) { return FitsInPixels(twips, std::max(dpiX_, dpiY_)); });
    RECT place = OnScreen(RECT{TwipsToPixelsX(stored.left), TwipsToPixelsY(stored.top),
                               TwipsToPixelsX(stored.left) + TwipsToPixelsX(stored.width),
                               TwipsToPixelsY(stored.top) + TwipsToPixelsY(stored.height)});
    SetWindowPos(Handle(), nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    startMaximized_ = stored.maximized;

    viewMode_ = stored.view;
    ApplyListStyle();

    SendMessageW(coolBar_, RB_SHOWBAND, 0, stored.standardBand);
    SendMessageW(coolBar_, RB_SHOWBAND, 1, stored.addressBand);
    if (!BandShown(0) && !BandShown(1)) {
        ShowWindow(coolBar_, SW_HIDE);
    }
    ShowStatusBar(stored.statusBar);
    associateChecked_ = stored.associate;
    LoadPreview(stored.preview, stored.previewWidth);
    treeWanted_ = stored.tree;

    archiveCommandsEnabled_ = false;
    SendMessageW(prgExtract_, PBM_SETPOS, 100, 0);
    ShowVersionLine();
    UpdateCommandStates();

    FillRecent(stored.recent);
    loaded_ = true;
    ArrangeControls();

    if (options_.commandLine.empty()) {
        SetWindowTextW(Handle(), L"Tesserine");
        return;
    }
    ListLGP(options_.commandLine);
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
    SetPanelText(statusBar_, 0, line);
}

void FrmMain::Unload() {
    if (unloaded_ || !loaded_) {
        return;
    }
    unloaded_ = true;
    HWND window = Handle();
    settings::WindowSettings state;
    // A minimized window keeps the place, size and state of the last save.
    const auto shown = IsIconic(window)   ? settings::WindowState::Minimized
                       : IsZoomed(window) ? settings::WindowState::Maximized
                                          : settings::WindowState::Normal;
    RECT frame{};
    GetWindowRect(window, &frame);
    state.left = PixelsToTwipsX(frame.left);
    state.top = PixelsToTwipsY(frame.top);
    state.height = PixelsToTwipsY(frame.bottom - frame.top);
    state.width = PixelsToTwipsX(frame.right - frame.left);
    state.view = viewMode_;
    state.standardBand = BandShown(0);
    state.addressBand = BandShown(1);
    state.statusBar = StatusBarShown();
    state.recent = RecentTexts();
    state.preview = PreviewShown();
    state.previewWidth = StoredPreviewWidth();
    state.tree = treeWanted_;
    settings::WriteWindowSettings(state, shown);
}

} // namespace tesserine::ui
