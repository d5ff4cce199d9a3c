// Helpers shared by the platforms' output files.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tesserine::detail {

// Why OutputFolder::Create refuses a path that passes through a link.
inline constexpr char kLinkOnTheWay[] = "a folder on the way is a link";

// A fresh name for a temporary file, ASCII, starting with "." and unlike any entry's.
std::string TemporaryName();

// True for one part of a relative path that names an entry of its folder (not empty, "."
// or "..", no root).
bool IsPlainComponent(const std::filesystem::path& part);
// True for a relative path of plain components only, checked before anything is made.
bool IsInsideName(const std::filesystem::path& relative);

} // namespace tesserine::detail
