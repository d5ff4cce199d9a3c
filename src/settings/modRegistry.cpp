#include "settings/modRegistry.h"

#include "platform/Handles.h"
#include "platform/Prompts.h"

#include <array>
#include <string_view>

namespace tesserine::settings {
namespace {

// A key opened for one operation, closed when it goes out of scope; none on failure.
UniqueKey OpenKey(HKEY root, const std::wstring& subkey, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, access, &key) != ERROR_SUCCESS) {
        return UniqueKey();
    }
    return UniqueKey(key);
}

UniqueKey CreateKey(HKEY root, const std::wstring& subkey) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, MAXIMUM_ALLOWED,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return UniqueKey();
    }
    return UniqueKey(key);
}

struct RootName {
    std::wstring_view name;
    HKEY key;
};

const std::array<RootName, 7>& RootNames() {
    static const std::array<RootName, 7> names{{
        {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {L"HKEY_USERS", HKEY_USERS},
        {L"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
        {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
        {L"HKEY_DYN_DATA", HKEY_DYN_DATA},
    }};
    return names;
}

bool IsWellFormed(const std::wstring& path) {
    return path.starts_with(L"HKEY_") && !path.ends_with(L'\\');
}

// The value's data as text: the terminating zero (when stored) dropped, the text cut at
// any other zero, leading blanks removed. Blanks at the end belong to the text.
std::wstring TextOfData(const wchar_t* data, std::size_t length) {
    std::wstring_view text(data, length);
    if (!text.empty() && text.back() == L'\0') {
        text.remove_suffix(1);
    }
    text = text.substr(0, text.find(L'\0'));
    const auto first = text.find_first_not_of(L' ');
    return std::wstring(first == std::wstring_view::npos ? std::wstring_view{}
                                                         : text.substr(first));
}

} // namespace

HKEY RootKeyFromName(const std::wstring& name) {
    for (const auto& root : RootNames()) {
        if (root.name == name) {
            return root.key;
        }
    }
    return nullptr;
}

RegistryPath SplitRegistryPath(const std::wstring& path) {
    if (!IsWellFormed(path)) {
        CurrentPrompts().ShowMessage(nullptr, L"Incorrect Format:\n\n" + path, L"Tesserine", MB_OK);
        return {};
    }
    const auto slash = path.find(L'\\');
    if (slash == std::wstring::npos) {
        return {RootKeyFromName(path), {}};
    }
    return {RootKeyFromName(path.substr(0, slash)), path.substr(slash + 1)};
}

std::wstring ReadRegistryValue(const std::wstring& path, const std::wstring& valueName,
                               RegistryView view) {
    const RegistryPath where = SplitRegistryPath(path);
    if (!where.root) {
        return {};
    }
    const REGSAM access = KEY_READ | (view == RegistryView::Bits32 ? KEY_WOW64_32KEY : 0);
    const UniqueKey key = OpenKey(where.root, where.subkey, access);
    if (!key) {
        return std::wstring(kFailedRead);
    }
    std::array<wchar_t, kReadLimit> buffer;
    DWORD bytes = static_cast<DWORD>(sizeof(buffer));
    if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(buffer.data()), &bytes) != ERROR_SUCCESS) {
        return std::wstring(kFailedRead);
    }
    // Whatever the value's type, its bytes are taken as text; a trailing odd byte is no
    // character.
    return TextOfData(buffer.data(), bytes / sizeof(wchar_t));
}

bool IsFailedRead(std::wstring_view text) {
    return text == kFailedRead;
}

std::optional<std::wstring> ReadStoredValue(const std::wstring& path, const std::wstring& valueName,
                                            RegistryView view) {
    std::wstring text = ReadRegistryValue(path, valueName, view);
    if (IsFailedRead(text)) {
        return std::nullopt;
    }
    return text;
}

bool RegistryKeyExists(const std::wstring& path) {
    const RegistryPath where = SplitRegistryPath(path);
    return where.root && OpenKey(where.root, where.subkey, KEY_READ);
}

void WriteRegistryValue(const std::wstring& path, const std::wstring& valueName,
                        const std::wstring& text) {
    const RegistryPath where = SplitRegistryPath(path);
    if (!where.root) {
        return;
    }
    const UniqueKey key = OpenKey(where.root, where.subkey, KEY_WRITE);
    if (!key) {
        return;
    }
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    RegSetValueExW(key.get(), valueName.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

void CreateRegistryKey(const std::wstring& path) {
    const RegistryPath where = SplitRegistryPath(path);
    if (!where.root) {
        return;
    }
    CreateKey(where.root, where.subkey);
}

void DeleteRegistryValue(const std::wstring& path, const std::wstring& valueName) {
    const RegistryPath where = SplitRegistryPath(path);
    if (!where.root) {
        return;
    }
    if (const UniqueKey key = OpenKey(where.root, where.subkey, KEY_SET_VALUE)) {
        RegDeleteValueW(key.get(), valueName.c_str());
    }
}

bool RegistryKeyEmpty(const std::wstring& path) {
    const RegistryPath where = SplitRegistryPath(path);
    const UniqueKey key = where.root ? OpenKey(where.root, where.subkey, KEY_READ) : UniqueKey();
    if (!key) {
        return false;
    }
    DWORD subkeys = 0;
    DWORD values = 0;
    return RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                            &values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
}

void DeleteRegistryKey(const std::wstring& path) {
    const RegistryPath where = SplitRegistryPath(path);
    // An empty subkey would make the tree deletion empty the whole root.
    if (!where.root || where.subkey.empty()) {
        return;
    }
    RegDeleteTreeW(where.root, where.subkey.c_str());
}

} // namespace tesserine::settings
