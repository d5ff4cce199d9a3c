#include "settings/Settings.h"

#include "settings/Association.h"
#include "settings/ProgramPath.h"
#include "settings/modRegistry.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>
#include <system_error>
#include <optional>
#include <utility>

namespace tesserine::settings {

const SettingDefinition* FindSetting(std::wstring_view name) {
    for (const auto& setting : kSettings) {
        if (name == setting.name) {
            return &setting;
        }
    }
    return nullptr;
}

std::wstring ReadSetting(const wchar_t* name) {
    return ReadRegistryValue(SettingsKey, name);
}

std::optional<std::wstring> ReadStoredSetting(const wchar_t* name) {
    return ReadStoredValue(SettingsKey, name);
}

void WriteSetting(const wchar_t* name, const std::wstring& text) {
    WriteRegistryValue(SettingsKey, name, text);
}

double LeadingNumber(const std::wstring& text) {
    std::size_t i = text.find_first_not_of(L" \t");
    if (i == std::wstring::npos) {
        return 0;
    }
    const std::size_t start = i;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
            ++i;
        }
        return i > from;
    };
    if (text[i] == L'+' || text[i] == L'-') {
        ++i;
    }
    bool any = digits();
    if (i < text.size() && text[i] == L'.') {
        ++i;
        any = digits() || any;
    }
    if (!any) {
        return 0;
    }
    // An exponent counts only when digits follow it.
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        const std::size_t mark = i++;
        if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
            ++i;
        }
        if (!digits()) {
            i = mark;
        }
    }
    // The number's characters are plain ASCII; from_chars reads them whatever the locale.
    std::string narrow(text.begin() + static_cast<std::ptrdiff_t>(start),
                       text.begin() + static_cast<std::ptrdiff_t>(i));
    if (narrow.starts_with('+')) {
        narrow.erase(0, 1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    (void)end;
    return error == std::errc{} && std::isfinite(value) ? value : 0;
}

namespace {

// "2.50" to "2.5", "3.00" to "3"; a text without a decimal point stays.
void DropTrailingZeros(std::string& digits) {
    if (digits.find('.') == std::string::npos) {
        return;
    }
    while (digits.back() == '0') {
        digits.pop_back();
    }
    if (digits.back() == '.') {
        digits.pop_back();
    }
}

} // namespace

std::wstring NumberText(double value) {
    const float single = static_cast<float>(value);
    if (!std::isfinite(single) || single == 0) {
        return L"0"; // never "-0"
    }
    // The fewest significant digits (at most seven) that read back as the same single.
    char text[64] = {};
    char* end = text;
    int digits = 1;
    for (; digits <= 7; ++digits) {
        end = std::to_chars(text, text + sizeof text, single, std::chars_format::scientific,
                            digits - 1)
                  .ptr;
        float back = 0;
        std::from_chars(text, end, back);
        if (back == single) {
            break;
        }
    }
    if (digits > 7) {
        digits = 7;
        end = std::to_chars(text, text + sizeof text, single, std::chars_format::scientific, 6).ptr;
    }
    std::string s(text, end);
    const int exponent = std::atoi(s.c_str() + s.find('e') + 1);
    if (exponent > -5 && exponent < 7) {
        // Plain decimal form with the same rounding position: "1500", "3127.5", ".5".
        const int decimals = std::max(0, digits - 1 - exponent);
        end =
            std::to_chars(text, text + sizeof text, single, std::chars_format::fixed, decimals).ptr;
        s.assign(text, end);
        DropTrailingZeros(s);
        const std::size_t sign = s.starts_with('-') ? 1 : 0;
        if (s.compare(sign, 2, "0.") == 0) {
            s.erase(sign, 1);
        }
    } else {
        // Exponents as "1.677722E+07", "1E-05".
        const auto e = s.find('e');
        std::string mantissa = s.substr(0, e);
        DropTrailingZeros(mantissa);
        char exp[8];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        s = mantissa + exp;
    }
    return std::wstring(s.begin(), s.end());
}

std::wstring JoinRecent(const std::vector<std::wstring>& paths) {
    std::wstring text;
    for (std::size_t i = 0; i < paths.size() && i < kMaxRecent; ++i) {
        if (i > 0) {
            text += L'|';
        }
        text += paths[i];
    }
    return text.empty() ? L"|" : text;
}

std::vector<std::wstring> SplitRecent(const std::wstring& text) {
    std::vector<std::wstring> paths;
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = text.find(L'|', from);
        std::wstring piece = text.substr(from, bar == std::wstring::npos ? bar : bar - from);
        if (!piece.empty() && !IsFailedRead(piece)) {
            paths.push_back(std::move(piece));
        }
        if (bar == std::wstring::npos) {
            return paths;
        }
        from = bar + 1;
    }
}

namespace {

bool IsOneOf(const std::wstring& text, std::wstring_view accepted) {
    return text.size() == 1 && accepted.find(text[0]) != std::wstring_view::npos;
}

// The text a rule writes, or nothing when the value read may stay.
std::optional<std::wstring> RepairOf(const SettingDefinition& setting,
                                     const std::optional<std::wstring>& stored, ScreenSize screen,
                                     const std::wstring& programFolder,
                                     const AppPathReader& readAppPath) {
    // A missing value reads as the empty text: no number, none of the accepted texts.
    const std::wstring read = stored.value_or(std::wstring());
    switch (setting.repair) {
    case Repair::ProgramFolder:
        if (stored) {
            return std::nullopt;
        }
        return WithBackslash(programFolder);
    case Repair::GameDataFolder: {
        if (stored) {
            return std::nullopt;
        }
        const std::optional<std::wstring> appPath =
            readAppPath ? readAppPath() : std::optional<std::wstring>();
        // Without the game's folder the open dialog starts in the program's own.
        return appPath ? *appPath + L"data" : WithBackslash(programFolder);
    }
    case Repair::CentreWhenBelow: {
        if (LeadingNumber(read) >= setting.least) {
            return std::nullopt;
        }
        const double extent = setting.axis == Axis::Horizontal ? screen.width : screen.height;
        return NumberText((extent - setting.windowExtent) / 2);
    }
    case Repair::DefaultWhenBelow:
        if (LeadingNumber(read) >= setting.least) {
            return std::nullopt;
        }
        return std::wstring(setting.defaultText);
    case Repair::DefaultUnlessOneOf:
        if (IsOneOf(read, setting.accepted)) {
            return std::nullopt;
        }
        return std::wstring(setting.defaultText);
    case Repair::AssociationStep:
    case Repair::None:
        break;
    }
    return std::nullopt;
}

} // namespace

std::vector<SettingWrite> DecideRepairs(const StartupTexts& texts, ScreenSize screen,
                                        const std::wstring& programFolder,
                                        const AppPathReader& readAppPath) {
    std::vector<SettingWrite> writes;
    for (std::size_t i = 0; i < kStartupCount; ++i) {
        auto text = RepairOf(kSettings[i], texts[i], screen, programFolder, readAppPath);
        if (text) {
            writes.push_back({kSettings[i].name, std::move(*text)});
        }
    }
    return writes;
}

StartupTexts ReadStartupSettings() {
    StartupTexts texts;
    for (std::size_t i = 0; i < kStartupCount; ++i) {
        texts[i] = ReadStoredSetting(kSettings[i].name);
    }
    return texts;
}

std::optional<std::wstring> ReadGameAppPath() {
    // The game is a 32-bit program: on 64-bit Windows its key lives in the 32-bit view.
    if (auto appPath = ReadStoredValue(GameKey, GameAppPathValue, RegistryView::Bits32)) {
        return appPath;
    }
    return ReadStoredValue(GameKey, GameAppPathValue, RegistryView::Native);
}

void PrepareSettings(ScreenSize screen) {
    CreateRegistryKey(SettingsKey);
    const StartupTexts texts = ReadStartupSettings();
    const std::wstring executable = ExecutablePath();
    ApplyAssociationAtStartup(texts[0].value_or(std::wstring()), executable);
    const auto writes = DecideRepairs(texts, screen, FolderOf(executable), ReadGameAppPath);
    for (const auto& write : writes) {
        WriteSetting(write.name.c_str(), write.text);
    }
}

} // namespace tesserine::settings
