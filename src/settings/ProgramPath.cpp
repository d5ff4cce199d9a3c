#include "settings/ProgramPath.h"

#include <windows.h>

namespace tesserine::settings {

std::wstring ExecutablePath() {
    // Paths may be longer than MAX_PATH; grow until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring FolderOf(const std::wstring& executablePath) {
    const auto slash = executablePath.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring{} : executablePath.substr(0, slash);
}

std::wstring WithBackslash(const std::wstring& folder) {
    return folder.ends_with(L'\\') ? folder : folder + L'\\';
}

} // namespace tesserine::settings
