// Pending changes: kept per listed row and per added file, and replayed into a fresh edit
// of the archive whenever one is made, so that the edit's own checks decide.
#include "archive/PendingEdits.h"

#include "archive/Names.h"
#include "archive/PackNames.h"

#include <algorithm>
#include <system_error>

namespace tesserine::archive {
namespace {

namespace fs = std::filesystem;

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

std::int64_t SizeOf(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

} // namespace

void PendingEdits::Reset(const fs::path& archive, std::size_t entryCount) {
    path_ = archive;
    entryCount_ = entryCount;
    changed_.clear();
    added_.clear();
    base_.reset();
}

PendingEdits::RowState PendingEdits::Row(std::uint32_t table) const {
    if (table >= entryCount_) {
        const std::size_t k = table - entryCount_;
        if (k >= added_.size()) {
            return {};
        }
        const Added& a = added_[k];
        return {Kind::Added, a.name, a.folder, a.file, false, a.size};
    }
    const auto found = changed_.find(table);
    return found == changed_.end() ? RowState{} : found->second;
}

std::vector<LGPEntry> PendingEdits::AddedRows() const {
    std::vector<LGPEntry> rows;
    for (std::size_t k = 0; k < added_.size(); ++k) {
        LGPEntry row;
        row.Name = added_[k].name;
        row.Folder = added_[k].folder;
        row.Size =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(added_[k].size, 0, INT32_MAX));
        row.TableIndex = static_cast<std::uint32_t>(entryCount_ + k);
        row.LengthKnown = true;
        rows.push_back(std::move(row));
    }
    return rows;
}

const ArchiveEdit& PendingEdits::Base() const {
    if (!base_) {
        // Each change is checked when it is made, a damaged entry's length included.
        auto base = std::make_shared<ArchiveEdit>(path_);
        base->ReadLengths();
        base_ = std::move(base);
    }
    return *base_;
}

ArchiveEdit PendingEdits::Build(const std::map<std::uint32_t, RowState>& changed,
                                const std::vector<Added>& added) const {
    ArchiveEdit edit = Base();
    for (const auto& [table, row] : changed) {
        switch (row.kind) {
        case Kind::Deleted:
            edit.DeleteAt(table);
            break;
        case Kind::Renamed:
            edit.RenameAt(table, Joined(row.folder, row.name));
            break;
        case Kind::Replaced:
            if (row.picture) {
                edit.ReplaceWithPictureAt(table, row.file);
            } else {
                edit.ReplaceAt(table, row.file);
            }
            break;
        default:
            break;
        }
    }
    for (const Added& a : added) {
        edit.Add(a.file, a.name, a.folder);
    }
    return edit;
}

EditResult PendingEdits::Try(const std::map<std::uint32_t, RowState>& changed,
                             const std::vector<Added>& added) const {
    const ArchiveEdit edit = Build(changed, added);
    // The archive must still hold the entries the rows were listed from.
    if (edit.Status().status == EditStatus::Ok && edit.Entries().size() != entryCount_) {
        EditResult r;
        r.status = EditStatus::ReadFailed;
        return r;
    }
    return edit.Check();
}

EditResult PendingEdits::Keep(std::map<std::uint32_t, RowState> changed, std::vector<Added> added) {
    EditResult r = Try(changed, added);
    if (r.status == EditStatus::Ok) {
        changed_ = std::move(changed);
        added_ = std::move(added);
    }
    return r;
}

bool PendingEdits::PictureTexture(std::uint32_t table, std::vector<std::uint8_t>& texture) const {
    const auto found = changed_.find(table);
    if (found == changed_.end() || !found->second.picture) {
        return false;
    }
    const ArchiveEdit edit = Build({*found}, {});
    const auto* data = edit.ReplacementData(table);
    if (edit.Status().status != EditStatus::Ok || data == nullptr) {
        return false;
    }
    texture = *data;
    return true;
}

ArchiveEdit PendingEdits::Edit() const {
    return Build(changed_, added_);
}

std::vector<fs::path> PendingEdits::Existing(const std::vector<fs::path>& files) const {
    std::vector<fs::path> taken;
    const ArchiveEdit& edit = Base();
    for (const fs::path& file : files) {
        std::string name;
        if (!packnames::Cp1252FromPathPart(file.filename(), name)) {
            continue;
        }
        for (const LGPEntry& e : edit.Entries()) {
            if (e.Name == name && e.Folder.empty()) {
                taken.push_back(file);
                break;
            }
        }
    }
    return taken;
}

EditResult PendingEdits::AddFiles(const std::vector<fs::path>& files) {
    auto changed = changed_;
    auto added = added_;
    const ArchiveEdit& base = Base();
    for (const fs::path& file : files) {
        std::string name;
        if (!packnames::Cp1252FromPathPart(file.filename(), name)) {
            EditResult r;
            r.status = EditStatus::NameRule;
            r.rule = PackStatus::NotInCodePage;
            r.file = packnames::Utf8Of(file);
            return r;
        }
        std::vector<std::uint32_t> same;
        for (std::size_t i = 0; i < base.Entries().size(); ++i) {
            if (base.Entries()[i].Name == name && base.Entries()[i].Folder.empty()) {
                same.push_back(static_cast<std::uint32_t>(i));
            }
        }
        // One entry of that Name takes the file's data; the edit refuses two of them itself.
        if (same.size() == 1 && !changed.contains(same[0])) {
            changed[same[0]] = {Kind::Replaced, {}, {}, file, false, SizeOf(file)};
        } else {
            added.push_back({file, name, {}, SizeOf(file)});
        }
    }
    return Keep(std::move(changed), std::move(added));
}

EditResult PendingEdits::Replace(std::uint32_t table, const fs::path& file) {
    auto changed = changed_;
    auto added = added_;
    if (table >= entryCount_) {
        if (table - entryCount_ >= added.size()) {
            return {};
        }
        Added& a = added[table - entryCount_];
        a.file = file;
        a.size = SizeOf(file);
    } else {
        const Kind kind = Row(table).kind;
        if (kind == Kind::Renamed || kind == Kind::Deleted) {
            // Two changes of one entry: the edit's refusal.
            ArchiveEdit edit = Build(changed_, added_);
            edit.ReplaceAt(table, file);
            return edit.Status();
        }
        changed[table] = {Kind::Replaced, {}, {}, file, false, SizeOf(file)};
    }
    return Keep(std::move(changed), std::move(added));
}

EditResult PendingEdits::ReplaceWithPicture(std::uint32_t table, const fs::path& png) {
    if (table >= entryCount_) {
        EditResult r;
        r.status = EditStatus::NoSuchEntry;
        return r;
    }
    const Kind kind = Row(table).kind;
    if (kind == Kind::Renamed || kind == Kind::Deleted) {
        ArchiveEdit edit = Build(changed_, added_);
        edit.ReplaceWithPictureAt(table, png);
        return edit.Status();
    }
    auto changed = changed_;
    changed[table] = {Kind::Replaced, {}, {}, png, true, -1};
    return Keep(std::move(changed), added_);
}

EditResult PendingEdits::Delete(const std::vector<std::uint32_t>& tables) {
    auto changed = changed_;
    auto added = added_;
    std::vector<std::size_t> takenBack;
    for (std::uint32_t table : tables) {
        if (table >= entryCount_) {
            if (table - entryCount_ < added.size()) {
                takenBack.push_back(table - entryCount_);
            }
        } else {
            changed[table] = {Kind::Deleted, {}, {}, {}, false, -1};
        }
    }
    std::sort(takenBack.rbegin(), takenBack.rend());
    takenBack.erase(std::unique(takenBack.begin(), takenBack.end()), takenBack.end());
    for (std::size_t k : takenBack) {
        added.erase(added.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return Keep(std::move(changed), std::move(added));
}

EditResult PendingEdits::Rename(std::uint32_t table, std::string_view newName) {
    const auto slash = newName.rfind('/');
    std::string folder(slash == newName.npos ? std::string_view() : newName.substr(0, slash));
    std::string name(slash == newName.npos ? newName : newName.substr(slash + 1));
    auto changed = changed_;
    auto added = added_;
    if (table >= entryCount_) {
        if (table - entryCount_ >= added.size()) {
            return {};
        }
        added[table - entryCount_].name = name;
        added[table - entryCount_].folder = folder;
    } else {
        const Kind kind = Row(table).kind;
        if (kind == Kind::Replaced || kind == Kind::Deleted) {
            ArchiveEdit edit = Build(changed_, added_);
            edit.RenameAt(table, newName);
            return edit.Status();
        }
        const ArchiveEdit& base = Base();
        if (table < base.Entries().size() && base.Entries()[table].Name == name &&
            base.Entries()[table].Folder == folder) {
            changed.erase(table); // back to the Name it has in the archive
        } else {
            changed[table] = {Kind::Renamed, name, folder, {}, false, -1};
        }
    }
    return Keep(std::move(changed), std::move(added));
}

} // namespace tesserine::archive
