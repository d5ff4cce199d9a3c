// The program's only door to the registry. A location is named by one text, the registry
// path: a root key name ("HKEY_CURRENT_USER" ...), a backslash and a subkey path. Only the
// read reports failure, by returning "Error"; writes, creation and deletion fail silently.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace tesserine::settings {

struct RegistryPath {
    HKEY root = nullptr; // nullptr: malformed path, or a root name that is none of the seven
    std::wstring subkey; // empty: the root key itself
};

// Which registry view a read looks at. The native view suits the program's own keys;
// other 32-bit programs (the game) keep theirs in the 32-bit view.
enum class RegistryView { Native, Bits32 };

// A malformed path (not starting with "HKEY_" exactly, or ending with a backslash) shows
// the "Incorrect Format:" box and yields no root.
RegistryPath SplitRegistryPath(const std::wstring& path);

// The predefined root key of that exact (case-sensitive) name, or nullptr.
HKEY RootKeyFromName(const std::wstring& name);

// The value's text up to its first zero character, leading blanks removed; "Error" when
// the key or value cannot be read or the text with its terminating zero exceeds
// kReadLimit characters; the empty text when the path has no root. An empty value name
// reads the key's default value.
std::wstring ReadRegistryValue(const std::wstring& path, const std::wstring& valueName,
                               RegistryView view = RegistryView::Native);

// The text a failed read gives. A stored value of exactly this text cannot be told from a
// failure: everywhere above this layer both count as missing.
inline constexpr std::wstring_view kFailedRead = L"Error";
bool IsFailedRead(std::wstring_view text);

// ReadRegistryValue without its failure text: nothing when the read failed or the value
// holds that text.
std::optional<std::wstring> ReadStoredValue(const std::wstring& path, const std::wstring& valueName,
                                            RegistryView view = RegistryView::Native);

// True when the key can be opened for reading, whether or not it holds any value.
bool RegistryKeyExists(const std::wstring& path);

// Stores `text` as REG_SZ; does nothing when the key does not exist.
void WriteRegistryValue(const std::wstring& path, const std::wstring& valueName,
                        const std::wstring& text);

// Creates the key and any missing keys above it.
void CreateRegistryKey(const std::wstring& path);

// Removes one value of a key; nothing when either is missing.
void DeleteRegistryValue(const std::wstring& path, const std::wstring& valueName);

// True when the key exists and holds neither values (its default one included) nor subkeys.
bool RegistryKeyEmpty(const std::wstring& path);

// Deletes the key with all its subkeys. A path naming a root key itself deletes nothing.
void DeleteRegistryKey(const std::wstring& path);

// The read buffer, in characters, terminating zero included.
inline constexpr std::size_t kReadLimit = 2550;

} // namespace tesserine::settings
