// The program's one door to functions that a system module may lack (older Windows, Wine):
// looked up by name at run time, nullptr when missing.
#pragma once

#include <windows.h>

namespace tesserine {

// `module` must be one the process has loaded already (kernel32, user32, ntdll, shell32).
template <typename Function> Function SystemFunction(const wchar_t* module, const char* name) {
    HMODULE loaded = GetModuleHandleW(module);
    if (!loaded) {
        return nullptr;
    }
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

} // namespace tesserine
