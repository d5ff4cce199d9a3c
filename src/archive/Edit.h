// Editing an archive: entries added, replaced, deleted and renamed in one write. The whole
// archive is written anew beside the original by pack's layout rules, read back and checked,
// and only then takes the original's name; on any failure the original stays as it was.
#pragma once

#include "archive/Archive.h"
#include "archive/EditOrder.h"
#include "archive/Pack.h"
#include "platform/File.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesserine::archive {

enum class EditStatus {
    Ok,
    ArchiveUnreadable, // the archive cannot be opened or read whole
    NoSuchEntry,       // a name matches no entry
    Ambiguous,         // a name without its folder matches several entries
    NameTaken,         // the new Name is held by another entry
    NamedTwice,        // one edit adds or renames two entries to one Name
    ChangedTwice,      // one entry is deleted, renamed or replaced twice in one edit
    IsAFolder,         // a file to add is a folder, whose files are added only on request
    NotAFile,          // a file to add is neither a file nor a folder
    NotAPicture,       // a picture to add is not named NAME.png
    PictureRefused,    // the picture cannot become the texture entry: `detail` says why
    SourceUnreadable,  // a file to add cannot be read
    NameRule,          // one of pack's rules for Names: `rule` says which
    EntryDamaged,      // an entry to keep has data that the archive does not hold
    InUse,             // another program holds the archive open
    ReadFailed,        // the archive or a file changed or failed while the edit read it
    WriteFailed,       // the new archive cannot be written
    CheckFailed,       // the written archive does not pass the archive check
    Cancelled,         // the front end asked the edit to stop before it was done
};

struct EditResult {
    EditStatus status = EditStatus::Ok;
    PackStatus rule = PackStatus::Ok; // for NameRule: the rule broken
    std::string subject;              // UTF-8: the entry's Name; empty for the archive
    std::string file;                 // UTF-8: the file to add that failed, when one did
    std::string other;                // UTF-8: the other entry of a pair
    std::string detail;               // the system's reason of a failed write
    std::size_t added = 0, replaced = 0, deleted = 0, renamed = 0;
    double seconds = 0;
    // Ok, when EditOptions::table asks for it: the new table as written and read back by the
    // check, in table order, so that a front end can show the archive without listing it
    // again.
    std::vector<LGPEntry> table;
};

// The reason of a result, without its subject: "no such entry".
const char* EditStatusText(const EditResult& result);
// "A added, R replaced, D deleted, N renamed in Ts".
std::string EditClosingText(const EditResult& result);

struct EditOptions {
    bool allowCaseTwins = false;
    bool table = true; // EditResult::table wanted (a front end that shows the archive)
};

struct EditCallbacks {
    // Before entry `index` of `count` of the new table is written; `name` its Name (UTF-8).
    std::function<void(std::size_t index, std::size_t count, const std::string& name)> beforeEntry;
    // Asked before each entry and before the new archive takes the original's place: true
    // stops the edit, the original as it was.
    std::function<bool()> cancelled;
};

class ArchiveEdit {
public:
    // Reads the archive's table; check Status() before anything else.
    explicit ArchiveEdit(const std::filesystem::path& archive);
    // The same, with `toAdd`, the files Add or AddFile take next. Where each open costs a
    // round trip to another process (Wine's server) they open on workers, several at once,
    // until the write takes them, and Add asks the file system for their sizes; elsewhere
    // each is opened as it is taken.
    ArchiveEdit(const std::filesystem::path& archive,
                const std::vector<std::filesystem::path>& toAdd);

    const EditResult& Status() const { return failed_; }
    // The entries in table order, as the listing gives them; their lengths are taken from
    // where the blocks lie (LengthKnown false) until ReadLengths().
    const std::vector<LGPEntry>& Entries() const { return entries_; }
    // Reads every entry's length from its block header, for a front end whose Check() must
    // tell a damaged entry before anything is written; false when the archive changed or
    // cannot be listed.
    bool ReadLengths();

    // The entries that `name` (1252, "folder/name" or a Name without its folder) stands for:
    // those of exactly that text, or else those Windows takes it for, letter case aside.
    std::vector<std::size_t> Find(std::string_view name) const;

    // Each call records one change, or the first refusal in Status(), which Apply() returns.
    // `file` becomes entry `name` in `folder` (1252, "" for none); it replaces the data of an
    // entry of exactly that Name and folder.
    void Add(const std::filesystem::path& file, std::string_view name, std::string_view folder);
    // `file` as entry `name` (its own file name when empty) in `folder`.
    void AddFile(const std::filesystem::path& file, std::string_view name, std::string_view folder);
    // Every file under `folder`, each in `under` joined with its folder inside `folder`.
    void AddFolder(const std::filesystem::path& folder, std::string_view under);
    // The picture `png`, named NAME.png, replaces the texture entry NAME (in `folder`) in that
    // texture's own format: its size, bit depth, palette and colour key.
    void AddPicture(const std::filesystem::path& png, std::string_view folder);
    // Entry `index` of Entries() takes `data` as its data.
    void ReplaceWith(std::size_t index, std::vector<std::uint8_t> data);
    // The bytes entry `index` takes from memory (a picture made into its texture); null when
    // it takes none.
    const std::vector<std::uint8_t>* ReplacementData(std::size_t index) const {
        const auto found = replaced_.find(index);
        return found != replaced_.end() && found->second.inMemory ? &found->second.data : nullptr;
    }
    // The data of entry `index`, read from the archive; false when it cannot be read whole.
    bool ReadEntry(std::size_t index, std::vector<std::uint8_t>& data) const;
    // Deletes every entry `name` stands for.
    void Delete(std::string_view name);
    // Deletes entry `index` of Entries().
    void DeleteAt(std::size_t index);
    // Gives the one entry `name` stands for the Name `newName` ("folder/name", or a Name
    // without a folder).
    void Rename(std::string_view name, std::string_view newName);
    // By position in Entries(), for a front end that holds the rows: `file`
    // replaces entry `index`'s data, the picture `png` replaces texture entry `index` in its
    // own format, entry `index` takes the Name `newName` ("folder/name").
    void ReplaceAt(std::size_t index, const std::filesystem::path& file);
    void ReplaceWithPictureAt(std::size_t index, const std::filesystem::path& png);
    void RenameAt(std::size_t index, std::string_view newName);

    // What Apply would refuse before it writes anything: the first refusal, or the new
    // table's Names.
    EditResult Check(const EditOptions& options = {}) const;

    // Writes the edited archive and puts it in the original's place.
    EditResult Apply(const EditOptions& options = {}, const EditCallbacks& callbacks = {});

private:
    using Held = std::shared_ptr<const ReadOnlyFile>; // a file to add, open for the write
    struct Replacement {
        std::filesystem::path file; // empty when the entry keeps its data, or takes `data`
        std::int64_t size = 0;
        bool inMemory = false;
        std::vector<std::uint8_t> data;
        Held held;
    };
    struct Added {
        std::filesystem::path file;
        std::int64_t size = 0;
        std::string name, folder;
        Held held;
    };
    struct Renamed {
        std::string name, folder;
    };
    struct Row;
    // What changes an entry, bit by bit in changes_.
    enum Change : std::uint8_t { kDeleted = 1, kRenamed = 2, kReplaced = 4 };
    void Read();
#ifdef _WIN32
    // The files opened, in their order; null for one that did not open or is no file of data.
    static std::vector<Held> OpenAll(const std::vector<std::filesystem::path>& files);
#endif
    void Refuse(EditStatus status, std::string subject, PackStatus rule = PackStatus::Ok,
                std::string other = {});
    void RefuseFile(EditStatus status, PackStatus rule, std::string file);
    bool Changed(std::size_t index) const;
    bool AssumeLengths(const ReadOnlyFile& file);
    void KnowLength(std::size_t index);
    bool TakeFile(const std::filesystem::path& file, std::int64_t& size, Held& held);
    EditResult Rows(std::vector<Row>& rows, std::vector<editorder::Key>& keys) const;
    EditResult CheckNames(const std::vector<editorder::Key>& keys,
                          const EditOptions& options) const;
    // Lets the rows and keys go once the data is written.
    EditResult Write(std::vector<Row>& rows, std::vector<editorder::Key>& keys,
                     const EditOptions& options, const EditCallbacks& callbacks) const;

    std::filesystem::path path_;
    std::int64_t length_ = 0;     // of the archive when its table was read
    bool lengthsAssumed_ = false; // entries_' lengths from where the blocks lie
    bool lengthsRead_ = false;    // or from their block headers
    std::size_t held_ = 0;        // files kept open
#ifdef _WIN32
    // The files given when the edit was made, opening on workers; shared by copies of it.
    struct Ahead {
        std::map<std::filesystem::path, std::size_t> index; // into the files given
        std::future<std::vector<Held>> opening;
        std::vector<Held> opened;
        std::mutex lock;
        // The open file `file` once it is opened, given out once; null when it is not among
        // them, did not open or is no file of data.
        Held Take(const std::filesystem::path& file);
    };
    std::shared_ptr<Ahead> ahead_;
#endif
    std::vector<LGPEntry> entries_;
    std::string head_; // the header and the table as read
    EditResult failed_;
    // Per entry the Change bits; the few entries renamed or replaced by their index.
    std::vector<std::uint8_t> changes_;
    std::unordered_map<std::size_t, Renamed> renamed_;
    std::unordered_map<std::size_t, Replacement> replaced_;
    std::vector<Added> added_;
    // entries_ by a key of Name and folder, open addressed (index + 1; 0 is free), made at
    // the first Add.
    std::vector<std::uint32_t> byName_;
};

} // namespace tesserine::archive
