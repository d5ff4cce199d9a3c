#include "settings/Association.h"

#include "settings/ProgramPath.h"
#include "settings/Settings.h"
#include "settings/modRegistry.h"

#include <windows.h>

#include <shlobj.h>

namespace tesserine::settings {
namespace {

void NotifyShell() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

// Writes a key's default value; true when the key did not already hold exactly that.
bool SetDefault(const wchar_t* key, const std::wstring& text) {
    const bool changed = ReadRegistryValue(key, L"") != text;
    WriteRegistryValue(key, L"", text);
    return changed;
}

} // namespace

std::wstring AssociationCommand(const std::wstring& executablePath) {
    return L"\"" + executablePath + L"\" %1";
}

std::wstring AssociationCommand() {
    return AssociationCommand(ExecutablePath());
}

void RegisterAssociation(const std::wstring& executablePath) {
    CreateRegistryKey(ExtensionKey);
    CreateRegistryKey(OpenCommandKey);
    bool changed = SetDefault(ExtensionKey, FileTypeName);
    changed = SetDefault(FileTypeKey, FileTypeDescription) || changed;
    changed = SetDefault(OpenCommandKey, AssociationCommand(executablePath)) || changed;
    // Registering again at every start is cheap; telling the shell is not.
    if (changed) {
        NotifyShell();
    }
}

void RegisterAssociation() {
    RegisterAssociation(ExecutablePath());
}

void UnregisterAssociation() {
    bool changed = false;
    // Only the program's own value goes: other programs keep theirs under ".lgp" (an
    // OpenWithProgids subkey, a "Content Type"), and the key stays while anything is left.
    if (ReadRegistryValue(ExtensionKey, L"") == FileTypeName) {
        DeleteRegistryValue(ExtensionKey, L"");
        if (RegistryKeyEmpty(ExtensionKey)) {
            DeleteRegistryKey(ExtensionKey);
        }
        changed = true;
    }
    // Tested by opening it: the type's key may hold no default value at all.
    if (RegistryKeyExists(FileTypeKey)) {
        DeleteRegistryKey(FileTypeKey);
        changed = true;
    }
    if (changed) {
        NotifyShell();
    }
}

void ApplyAssociationAtStartup(const std::wstring& associate, const std::wstring& executablePath) {
    if (associate == L"0") {
        UnregisterAssociation();
    } else if (associate == L"1") {
        RegisterAssociation(executablePath);
    } else {
        WriteSetting(names::Associate, L"0");
    }
}

void ApplyAssociationAtStartup(const std::wstring& associate) {
    ApplyAssociationAtStartup(associate, ExecutablePath());
}

bool ToggleAssociation(bool currentlyChecked, const std::wstring& executablePath) {
    CreateRegistryKey(SettingsKey);
    if (currentlyChecked) {
        WriteSetting(names::Associate, L"0");
        UnregisterAssociation();
        return false;
    }
    WriteSetting(names::Associate, L"1");
    RegisterAssociation(executablePath);
    return true;
}

bool ToggleAssociation(bool currentlyChecked) {
    return ToggleAssociation(currentlyChecked, ExecutablePath());
}

} // namespace tesserine::settings
