// The association of .lgp files with the program, kept under HKEY_CLASSES_ROOT and chosen
// by the setting "Associate".
#pragma once

#include <string>

namespace tesserine::settings {

inline constexpr wchar_t ExtensionKey[] = L"HKEY_CLASSES_ROOT\\.lgp";
inline constexpr wchar_t FileTypeKey[] = L"HKEY_CLASSES_ROOT\\Tesserine";
inline constexpr wchar_t OpenCommandKey[] = L"HKEY_CLASSES_ROOT\\Tesserine\\shell\\open\\command";
inline constexpr wchar_t FileTypeName[] = L"Tesserine";
inline constexpr wchar_t FileTypeDescription[] = L"FF7 Data File";

// The shell's open command: the executable's path in double quotes, then " %1".
std::wstring AssociationCommand();
std::wstring AssociationCommand(const std::wstring& executablePath);

// Writes the three association keys, the command naming `executablePath`.
void RegisterAssociation();
void RegisterAssociation(const std::wstring& executablePath);

// Removes the program's file type whole, and of ".lgp" only the default value that names
// that type (the key itself when nothing else is left in it); another program's ".lgp"
// registration stays.
void UnregisterAssociation();

// The start-up step by "Associate" as read: "1" registers, "0" unregisters, any other
// text writes "Associate" "0" and leaves the file types alone.
void ApplyAssociationAtStartup(const std::wstring& associate);
void ApplyAssociationAtStartup(const std::wstring& associate, const std::wstring& executablePath);

// The Tools menu's toggle: flips the choice, stores it and registers or unregisters at
// once. Returns the new checked state.
bool ToggleAssociation(bool currentlyChecked);
bool ToggleAssociation(bool currentlyChecked, const std::wstring& executablePath);

} // namespace tesserine::settings
