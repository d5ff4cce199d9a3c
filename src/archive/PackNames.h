// The texts packing writes: file names turned into code page 1252 and the rules a packed
// Name must follow.
#pragma once

#include "archive/Pack.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tesserine::archive::packnames {

// One part of a path (a file or folder name) as 1252 text; false when 1252 cannot hold it.
bool Cp1252FromPathPart(const std::filesystem::path& part, std::string& out);
// The path as UTF-8 with "/" between parts, for messages.
std::string Utf8Of(const std::filesystem::path& path);

// Ok, or why the entry name cannot be packed.
PackStatus CheckEntryName(std::string_view name);
// Ok, or why the folder text ("a/b", 1252) cannot be packed.
PackStatus CheckFolder(std::string_view folder);

} // namespace tesserine::archive::packnames
