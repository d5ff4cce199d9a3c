#include "ui/VersionInfo.h"

#include "settings/ProgramPath.h"

#include <windows.h>

#include <string_view>
#include <vector>

namespace tesserine::ui {

namespace {

constexpr wchar_t kDefaultTitle[] = L"Tesserine";

std::wstring QueryString(const std::vector<BYTE>& block, const std::wstring& table,
                         const wchar_t* name) {
    std::wstring key = L"\\StringFileInfo\\" + table + L"\\" + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || !value || length == 0) {
        return {};
    }
    std::wstring_view text(static_cast<const wchar_t*>(value), length);
    if (auto nul = text.find(L'\0'); nul != std::wstring_view::npos) {
        text = text.substr(0, nul);
    }
    return std::wstring(text);
}

// The string tables to try: the ones the resource declares, then the usual English ones.
std::vector<std::wstring> StringTables(const std::vector<BYTE>& block) {
    std::vector<std::wstring> tables;
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && value) {
        auto* entries = static_cast<const Translation*>(value);
        for (UINT i = 0; i < length / sizeof(Translation); ++i) {
            wchar_t name[9];
            wsprintfW(name, L"%04x%04x", entries[i].language, entries[i].codePage);
            tables.emplace_back(name);
        }
    }
    tables.emplace_back(L"040904b0");
    tables.emplace_back(L"040904e4");
    return tables;
}

} // namespace

ProgramVersion ReadProgramVersion() {
    ProgramVersion version;
    version.title = kDefaultTitle;

    std::wstring path = settings::ExecutablePath();
    DWORD ignored = 0;
    DWORD size = path.empty() ? 0 : GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return version;
    }
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        return version;
    }

    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(block.data(), L"\\", &value, &length) && value &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        version.major = HIWORD(fixed->dwFileVersionMS);
        version.minor = LOWORD(fixed->dwFileVersionMS);
        version.revision = HIWORD(fixed->dwFileVersionLS);
    }

    for (const std::wstring& table : StringTables(block)) {
        std::wstring title = QueryString(block, table, L"ProductName");
        if (title.empty()) {
            title = QueryString(block, table, L"FileDescription");
        }
        std::wstring notice = QueryString(block, table, L"LegalCopyright");
        if (!title.empty() || !notice.empty()) {
            if (!title.empty()) {
                version.title = title;
            }
            version.legalCopyright = notice;
            break;
        }
    }
    return version;
}

std::wstring FormatVersionLine(const ProgramVersion& version) {
    return version.title + L" " + std::to_wstring(version.major) + L"." +
           std::to_wstring(version.minor) + L" Build " + std::to_wstring(version.revision);
}

} // namespace tesserine::ui
