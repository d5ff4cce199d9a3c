#include "settings/WindowSettings.h"

#include <optional>

namespace tesserine::settings {

namespace {

// "1" on, "0" off, anything else (a value never repaired) the default.
bool Flag(const wchar_t* name, bool fallback) {
    const std::optional<std::wstring> text = ReadStoredSetting(name);
    if (text == L"1") {
        return true;
    }
    if (text == L"0") {
        return false;
    }
    return fallback;
}

double PlaceOrFallback(const LoadFallback& rule, ScreenSize screen,
                       const std::function<bool(double)>& fits) {
    const double value = LeadingNumber(ReadStoredSetting(rule.name).value_or(std::wstring()));
    if (value >= rule.least && (!fits || fits(value))) {
        return value;
    }
    if (rule.axis == Axis::None) {
        return rule.defaultValue;
    }
    const double extent = rule.axis == Axis::Horizontal ? screen.width : screen.height;
    return (extent - rule.defaultValue) / 2;
}

const wchar_t* FlagText(bool on) {
    return on ? L"1" : L"0";
}

} // namespace

WindowSettings ReadWindowSettings(ScreenSize screen, const std::function<bool(double)>& fits) {
    WindowSettings s;
    double* const places[] = {&s.left, &s.top, &s.height, &s.width};
    static_assert(std::size(places) == std::size(kLoadFallbacks));
    for (std::size_t i = 0; i < std::size(kLoadFallbacks); ++i) {
        *places[i] = PlaceOrFallback(kLoadFallbacks[i], screen, fits);
    }
    s.maximized = ReadStoredSetting(names::Maximized) == L"1";
    const std::wstring view = ReadStoredSetting(names::View).value_or(std::wstring());
    s.view = view.size() == 1 && view[0] >= L'0' && view[0] <= L'3' ? view[0] - L'0' : 3;
    s.standardBand = Flag(names::Standard, true);
    s.addressBand = Flag(names::Address, true);
    s.statusBar = Flag(names::Status, true);
    s.associate = ReadStoredSetting(names::Associate) == L"1";
    s.recent = SplitRecent(ReadStoredSetting(names::Recent).value_or(std::wstring()));
    s.preview = ReadStoredSetting(names::Preview) == L"1";
    const double width =
        LeadingNumber(ReadStoredSetting(names::PreviewWidth).value_or(std::wstring()));
    s.previewWidth = width >= 1 && (!fits || fits(width)) ? width : 0;
    s.tree = Flag(names::Tree, true);
    return s;
}

void WriteWindowSettings(const WindowSettings& s, WindowState state) {
    if (state == WindowState::Maximized) {
        WriteSetting(names::Maximized, L"1");
    } else if (state == WindowState::Normal) {
        WriteSetting(names::Left, NumberText(s.left));
        WriteSetting(names::Top, NumberText(s.top));
        WriteSetting(names::Height, NumberText(s.height));
        WriteSetting(names::Width, NumberText(s.width));
        WriteSetting(names::Maximized, L"0");
    }
    WriteSetting(names::View, std::to_wstring(s.view));
    WriteSetting(names::Standard, FlagText(s.standardBand));
    WriteSetting(names::Address, FlagText(s.addressBand));
    WriteSetting(names::Status, FlagText(s.statusBar));
    WriteSetting(names::Recent, JoinRecent(s.recent));
    WriteSetting(names::Preview, FlagText(s.preview));
    if (s.previewWidth >= 1) {
        WriteSetting(names::PreviewWidth, NumberText(s.previewWidth));
    }
    WriteSetting(names::Tree, FlagText(s.tree));
}

std::wstring OpenFolder() {
    return ReadStoredSetting(names::OpenDir).value_or(std::wstring());
}

void RememberOpenFolder(const std::wstring& folder) {
    WriteSetting(names::OpenDir, folder);
}

std::wstring ExtractFolder() {
    return ReadStoredSetting(names::ExtractDir).value_or(std::wstring());
}

void RememberExtractFolder(const std::wstring& folder) {
    WriteSetting(names::ExtractDir, folder);
}

std::wstring FindFolder() {
    return ReadStoredSetting(names::FindDir).value_or(std::wstring());
}

void RememberFindFolder(const std::wstring& folder) {
    WriteSetting(names::FindDir, folder);
}

std::wstring PngFolder() {
    return ReadStoredSetting(names::PngDir).value_or(std::wstring());
}

void RememberPngFolder(const std::wstring& folder) {
    WriteSetting(names::PngDir, folder);
}

std::wstring CompareFolder() {
    return ReadStoredSetting(names::CompareDir).value_or(OpenFolder());
}

void RememberCompareFolder(const std::wstring& folder) {
    WriteSetting(names::CompareDir, folder);
}

} // namespace tesserine::settings
