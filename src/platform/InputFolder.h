// The folder that a pack reads: walked once, and read only inside it. No link to a folder is
// followed (a link to a file gives that file), and a folder swapped for a link during the
// pack makes the files below it unreadable instead of reading another folder's.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace tesserine {

namespace detail {
struct InputFolderState;
}

class InputFolder {
public:
    explicit InputFolder(const std::filesystem::path& folder);
    ~InputFolder();
    InputFolder(InputFolder&&) noexcept;
    InputFolder& operator=(InputFolder&&) noexcept;

    bool IsOpen() const;

    struct File {
        std::filesystem::path relative; // "a/b/name", parts of one folder each
        std::int64_t size = 0;
        std::uint64_t device = 0, index = 0; // POSIX: what the walk found there
        std::size_t folder = 0;              // the walked folder it lies in
    };
    enum class WalkStatus { Ok, Unreadable, LinkToFolder, NotAFile, TooMany };
    // Every file below the folder, in no particular order. Stops at the first entry that is
    // no file and no folder, or at the file after `most`; `failed` is then its path.
    WalkStatus Walk(std::vector<File>& files, std::size_t most, std::filesystem::path& failed);
    // A file that Walk found, reached through the folders it walked; closed when one of them
    // is no longer there. Whether it still has the walked length is for its reader to tell,
    // by a read of one byte more than that, or by its length at the end of a copy: POSIX
    // systems take no second stat of it here (Windows compares the length at once).
    ReadOnlyFile Open(const File& file) const;

private:
#ifndef _WIN32
    int FolderOf(std::size_t folder) const; // -1 when it is gone
#endif
    std::unique_ptr<detail::InputFolderState> state_;
};

} // namespace tesserine
