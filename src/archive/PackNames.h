// The texts packing writes: file names turned into code page 1252, the rules a packed Name
// must follow, and the key under which Windows takes two Names for one file.
#pragma once

#include "archive/Pack.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tesserine::archive::packnames {

// Strict UTF-8 to code page 1252; false when the text is not UTF-8 or holds a character
// 1252 has no byte for.
bool Cp1252FromUtf8(std::string_view utf8, std::string& out);
// One part of a path (a file or folder name) as 1252 text.
bool Cp1252FromPathPart(const std::filesystem::path& part, std::string& out);
// The path as UTF-8, for messages.
std::string Utf8Of(const std::filesystem::path& path);

// Ok, or why the entry name cannot be packed.
PackStatus CheckEntryName(std::string_view name);
// Ok, or why the folder text ("a/b", 1252) cannot be packed.
PackStatus CheckFolder(std::string_view folder);

// Two Names name one file on Windows exactly when their keys are equal: letters upper-cased
// as Windows does, trailing dots and spaces of every part dropped.
std::string WindowsNameKey(std::string_view name);

} // namespace tesserine::archive::packnames
