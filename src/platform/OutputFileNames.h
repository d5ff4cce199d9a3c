// Helpers shared by the platforms' output files.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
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

// The temporary files open in this process, for an interrupt to remove. The lock is held
// while a temporary file is started or takes its target's name, and by the interrupt, which
// keeps it until the process ends.
struct Temporary {
#ifdef _WIN32
    void* handle = nullptr;
#else
    int folder = -1;
    std::string name;
#endif
};
std::mutex& TemporariesLock();
// With the lock held.
std::uint64_t AddTemporary(Temporary temporary);
void DropTemporary(std::uint64_t id);
// With the lock held: removes every temporary file still open.
void RemoveTemporaries();
// The platform's removal of one.
void RemoveTemporary(const Temporary& temporary);

} // namespace tesserine::detail
