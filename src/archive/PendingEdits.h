// Changes to a listed archive that wait for Save: what each listed row is now and where its
// data comes from. Each change is checked by the core's edit when it is made, with every
// change before it, so that the rules stay those of ArchiveEdit and Save meets no refusal
// that was not shown when the change was made.
#pragma once

#include "archive/Edit.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tesserine::archive {

class PendingEdits {
public:
    enum class Kind : std::uint8_t { None, Added, Replaced, Deleted, Renamed };
    struct RowState {
        Kind kind = Kind::None;
        std::string name, folder;   // added or renamed: the Name it has now (1252)
        std::filesystem::path file; // added or replaced: where its data comes from
        bool picture = false;       // `file` is a picture made into the texture at Save
        std::int64_t size = -1;     // added or replaced from a file: its size when chosen
    };

    // No changes, for the archive listed with `entryCount` entries.
    void Reset(const std::filesystem::path& archive, std::size_t entryCount);
    const std::filesystem::path& ArchivePath() const { return path_; }
    bool Empty() const { return changed_.empty() && added_.empty(); }
    std::size_t EntryCount() const { return entryCount_; }

    // The row of table index `table`: below EntryCount() a listed entry, from it on the
    // added rows in the order they were added.
    RowState Row(std::uint32_t table) const;
    // The added rows as the list shows them, their table indexes from EntryCount() on.
    std::vector<LGPEntry> AddedRows() const;

    // Each change is checked with all before it; a refusal records nothing and says why.
    // Files added by their own names at the top; one whose Name an entry at the top has
    // replaces that entry's data.
    EditResult AddFiles(const std::vector<std::filesystem::path>& files);
    // The files among `files` whose Name an entry at the top already has.
    std::vector<std::filesystem::path>
    Existing(const std::vector<std::filesystem::path>& files) const;
    EditResult Replace(std::uint32_t table, const std::filesystem::path& file);
    EditResult ReplaceWithPicture(std::uint32_t table, const std::filesystem::path& png);
    // An added row is taken back; a listed one drops any other change of its own.
    EditResult Delete(const std::vector<std::uint32_t>& tables);
    // `newName` is "folder/name" or a Name without a folder (1252).
    EditResult Rename(std::uint32_t table, std::string_view newName);

    // The texture a picture replacing listed entry `table` becomes, as Save will write it;
    // false when the row takes no picture or it no longer converts.
    bool PictureTexture(std::uint32_t table, std::vector<std::uint8_t>& texture) const;

    // The edit of every change, ready to Apply, the pictures made into their textures. It
    // starts from the table as first read: the caller checks that the file is still the one
    // listed (the edit itself refuses a file whose length changed).
    ArchiveEdit Edit() const;

private:
    struct Added {
        std::filesystem::path file;
        std::string name, folder;
        std::int64_t size = -1;
    };
    EditResult Try(const std::map<std::uint32_t, RowState>& changed,
                   const std::vector<Added>& added) const;
    // The changes kept when they pass Try.
    EditResult Keep(std::map<std::uint32_t, RowState> changed, std::vector<Added> added);
    // The changes replayed into the table read once.
    ArchiveEdit Build(const std::map<std::uint32_t, RowState>& changed,
                      const std::vector<Added>& added) const;
    // The archive's table as first read, which each check starts from.
    const ArchiveEdit& Base() const;

    std::filesystem::path path_;
    std::size_t entryCount_ = 0;
    std::map<std::uint32_t, RowState> changed_; // listed entries, by table index
    std::vector<Added> added_;
    mutable std::shared_ptr<const ArchiveEdit> base_; // shared by copies, never changed
};

} // namespace tesserine::archive
