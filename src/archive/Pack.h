// Packing: an archive built from the files of a folder, laid out as the game's own archives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tesserine::archive {

enum class PackStatus {
    Ok,
    FolderMissing,    // the input folder does not exist
    FolderUnreadable, // the input folder, or a folder in it, cannot be walked
    NotAFile,         // neither a file nor a folder (a link to a folder, a device, a socket)
    NotInCodePage,    // a name or folder text that code page 1252 cannot hold
    NameTooLong,      // more than 20 bytes
    NameNoSlot,       // its first two characters give it no lookup slot
    NameBadCharacter, // a character Windows refuses in names, a device name, a trailing space
    FolderTooLong,    // more than 128 bytes
    CaseTwins,        // two Names that Windows takes for one
    TooManyEntries,   // more than 65,535 files
    TooLarge,         // the archive would not fit 32-bit offsets
    OrderUnreadable,  // the order list cannot be read
    OrderTwice,       // a Name listed twice
    OrderSplitsSlot,  // the order puts entries of one lookup slot apart
    TargetIsInput,    // the archive would replace one of the files it packs
    ReadFailed,       // an input file cannot be read whole, or changed while packing
    WriteFailed,      // the archive cannot be written
    CheckFailed,      // the written archive does not pass the archive check
    Cancelled,        // the caller asked the pack to stop
};

// The text of a status, without its subject: "name longer than 20 bytes".
const char* PackStatusText(PackStatus status);

struct PackOptions {
    // Names in table order, as UTF-8 ("folder/name" for an entry with a folder).
    std::vector<std::string> order;
    bool useOrder = false;
    bool allowCaseTwins = false;
};

struct PackCallbacks {
    // Before file `index` of `count` is copied in; `relative` is its path in the folder.
    std::function<void(std::size_t index, std::size_t count, const std::string& relative)>
        beforeEntry;
    // After `done` files holding `bytes` bytes are in.
    std::function<void(std::size_t done, std::int64_t bytes)> afterEntry;
    // Asked before each file; true ends the pack with Cancelled, leaving nothing behind.
    std::function<bool()> cancelled;
};

struct PackResult {
    PackStatus status = PackStatus::Ok;
    // UTF-8: the file's path inside the folder, or the order line; empty for the input
    // folder itself (FolderMissing, FolderUnreadable, TooManyEntries) or the archive.
    std::string subject;
    std::string other;  // UTF-8: the second file of a pair (twins, a split slot)
    std::string detail; // the system's reason of a failed write, when it gave one
    // Lines of the order list that name no file of the folder: left out, the pack goes on
    // (a modder removes files from a folder an original was extracted to).
    std::vector<std::string> leftOut;
    std::size_t count = 0;
    std::int64_t total = 0; // bytes of the files packed
    double seconds = 0;
};

// Packs every file under `folder` into `archive`. The archive appears only complete and
// checked; on any failure the file that was there stays as it was and nothing is left
// beside it.
PackResult PackArchive(const std::filesystem::path& folder, const std::filesystem::path& archive,
                       const PackOptions& options = {}, const PackCallbacks& callbacks = {});

// Reads an order list: UTF-8 text, one Name a line; empty lines are skipped. Only a file
// on disk is read (a FIFO or a device is unreadable, as is a list beyond any archive's size).
PackStatus ReadOrderList(const std::filesystem::path& file, std::vector<std::string>& names);

// n + " files (" + AddCommas(total) + " bytes) packed in " + seconds + "s".
std::string PackClosingText(std::size_t count, std::int64_t total, double seconds);
// "N of M files (X bytes) packed in Ts - interrupted": a pack that an interrupt ended.
std::string PackInterruptedText(std::size_t done, std::size_t count, std::int64_t bytes,
                                double seconds);

} // namespace tesserine::archive
