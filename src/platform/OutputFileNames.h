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
// 64 bits that differ from process to process, for TemporaryName's seed.
std::uint64_t ProcessEntropy();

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
// A call that makes a temporary file or gives one its name may run without the lock, so
// that files start on one thread while another names files: with the lock held, StartCall
// counts it in flight (false once the interrupt came, when it must not run) and EndCall,
// once its file is added or dropped, counts it out.
bool StartCall();
void EndCall();
// With the lock held: waits until no call is in flight and lets none start again, then
// removes every temporary file still open.
void RemoveTemporaries(std::unique_lock<std::mutex>& hold);
// The platform's removal of one.
void RemoveTemporary(const Temporary& temporary);

} // namespace tesserine::detail
