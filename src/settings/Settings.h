// The program's settings: text values under SettingsKey, their encodings, defaults and the
// repairs made at every start, and the texts of the recent-archives list.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::settings {

inline constexpr wchar_t SettingsKey[] = L"HKEY_CURRENT_USER\\Software\\Quillsmith\\Tesserine";

// The game's own key, read only; its "AppPath" is the game's install folder.
inline constexpr wchar_t GameKey[] =
    L"HKEY_LOCAL_MACHINE\\Software\\Square Soft, Inc.\\Final Fantasy VII";
inline constexpr wchar_t GameAppPathValue[] = L"AppPath";

namespace names {
inline constexpr wchar_t Associate[] = L"Associate";
inline constexpr wchar_t ExtractDir[] = L"ExtractDir";
inline constexpr wchar_t OpenDir[] = L"OpenDir";
inline constexpr wchar_t Left[] = L"Left";
inline constexpr wchar_t Top[] = L"Top";
inline constexpr wchar_t Height[] = L"Height";
inline constexpr wchar_t Width[] = L"Width";
inline constexpr wchar_t Maximized[] = L"Maximized";
inline constexpr wchar_t View[] = L"View";
inline constexpr wchar_t Standard[] = L"Standard";
inline constexpr wchar_t Address[] = L"Address";
inline constexpr wchar_t Status[] = L"Status";
inline constexpr wchar_t Recent[] = L"Recent";
// Written at the first unload, never at the first start.
inline constexpr wchar_t Preview[] = L"Preview";
inline constexpr wchar_t PreviewWidth[] = L"PreviewWidth";
inline constexpr wchar_t Tree[] = L"Tree";
// Written when a search across archives starts.
inline constexpr wchar_t FindDir[] = L"FindDir";
// The folder Save as PNG last wrote to; written by it alone.
inline constexpr wchar_t PngDir[] = L"PngDir";
// Written once a comparison has chosen its archive.
inline constexpr wchar_t CompareDir[] = L"CompareDir";
} // namespace names

// The default window, in twips.
inline constexpr double kDefaultWindowWidth = 6825;
inline constexpr double kDefaultWindowHeight = 7935;

enum class Encoding {
    Flag,       // "1" on, "0" off
    ViewMode,   // "0" large icons, "1" small icons, "2" list, "3" details
    Folder,     // a folder path
    Twips,      // a decimal number of twips
    RecentList, // paths joined by "|"
};

enum class Repair {
    AssociationStep,    // decided by the association step, not by the repair
    ProgramFolder,      // when missing: the program's folder with a backslash
    GameDataFolder,     // when missing: the game's "AppPath" followed by "data"
    CentreWhenBelow,    // when its leading number is below `least`: centred on the screen
    DefaultWhenBelow,   // when its leading number is below `least`: `defaultText`
    DefaultUnlessOneOf, // when it is none of `accepted`: `defaultText`
    None,
};

enum class Axis { None, Horizontal, Vertical };

struct SettingDefinition {
    const wchar_t* name;
    Encoding encoding;
    Repair repair;
    std::wstring_view defaultText; // empty where the default is computed
    std::wstring_view accepted;    // DefaultUnlessOneOf: each character is one accepted text
    double least = 0;              // smallest leading number kept as it is
    Axis axis = Axis::None;        // CentreWhenBelow: the screen extent used
    double windowExtent = 0;       // CentreWhenBelow: the default window's extent on that axis
};

// Every value under SettingsKey. The first kStartupCount are read at start, in this order.
inline constexpr std::array<SettingDefinition, 13> kSettings{{
    {names::Associate, Encoding::Flag, Repair::AssociationStep, L"0", L"01"},
    {names::ExtractDir, Encoding::Folder, Repair::ProgramFolder, {}, {}},
    {names::OpenDir, Encoding::Folder, Repair::GameDataFolder, {}, {}},
    {names::Left,
     Encoding::Twips,
     Repair::CentreWhenBelow,
     {},
     {},
     1,
     Axis::Horizontal,
     kDefaultWindowWidth},
    {names::Top,
     Encoding::Twips,
     Repair::CentreWhenBelow,
     {},
     {},
     1,
     Axis::Vertical,
     kDefaultWindowHeight},
    {names::Height, Encoding::Twips, Repair::DefaultWhenBelow, L"7935", {}, 7695},
    {names::Width, Encoding::Twips, Repair::DefaultWhenBelow, L"6825", {}, 10335},
    {names::Maximized, Encoding::Flag, Repair::DefaultUnlessOneOf, L"0", L"01"},
    {names::View, Encoding::ViewMode, Repair::DefaultUnlessOneOf, L"3", L"0123"},
    {names::Standard, Encoding::Flag, Repair::DefaultUnlessOneOf, L"1", L"01"},
    {names::Address, Encoding::Flag, Repair::DefaultUnlessOneOf, L"1", L"01"},
    {names::Status, Encoding::Flag, Repair::DefaultUnlessOneOf, L"1", L"01"},
    {names::Recent, Encoding::RecentList, Repair::None, L"|", {}},
}};
inline constexpr std::size_t kStartupCount = 12;

// The definition of that value, or nullptr.
const SettingDefinition* FindSetting(std::wstring_view name);

// Values under SettingsKey; a read that fails gives the registry layer's failure text.
std::wstring ReadSetting(const wchar_t* name);
// The same without it: nothing when the value is missing, unreadable or holds that text.
std::optional<std::wstring> ReadStoredSetting(const wchar_t* name);
void WriteSetting(const wchar_t* name, const std::wstring& text);

// The leading decimal number of a text ("." as the decimal point); 0 when the text does
// not begin with one or its number is out of range.
double LeadingNumber(const std::wstring& text);

// The shortest text of `value` as a single-precision number: at most seven significant
// digits, "." as the decimal point, no zero before it (".5", "-.5").
std::wstring NumberText(double value);

// How many recent archives the address bar keeps and the settings store.
inline constexpr std::size_t kMaxRecent = 8;

// The first kMaxRecent paths joined by "|"; "|" when that gives the empty text.
std::wstring JoinRecent(const std::vector<std::wstring>& paths);
// The pieces between the "|", without the empty ones and those that read as a failure.
std::vector<std::wstring> SplitRecent(const std::wstring& text);

// The first kStartupCount values as read at one start, in table order; nothing for a
// missing one.
using StartupTexts = std::array<std::optional<std::wstring>, kStartupCount>;

struct ScreenSize {
    double width = 0; // twips
    double height = 0;
};

struct SettingWrite {
    std::wstring name;
    std::wstring text;
    bool operator==(const SettingWrite&) const = default;
};

// The game's "AppPath" when asked; nothing when it is missing.
using AppPathReader = std::function<std::optional<std::wstring>()>;

// The repairs for the texts read at start, in table order. `programFolder` is the
// program's folder; `readAppPath` is asked only when "OpenDir" is missing. Without either,
// "OpenDir" becomes the program's folder with a backslash.
std::vector<SettingWrite> DecideRepairs(const StartupTexts& texts, ScreenSize screen,
                                        const std::wstring& programFolder,
                                        const AppPathReader& readAppPath);

// The first kStartupCount values, each read once, in table order.
StartupTexts ReadStartupSettings();
// The game's "AppPath": its 32-bit registry view first, then the native one.
std::optional<std::wstring> ReadGameAppPath();

// The start-up's settings steps: creates SettingsKey, reads the startup values once,
// applies or removes the association by "Associate", then writes the repairs. `screen` is
// the primary screen in twips, for the centred place.
void PrepareSettings(ScreenSize screen);

} // namespace tesserine::settings
