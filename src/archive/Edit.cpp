// Editing an archive: the changes are recorded against the table as listed, then laid out
// as pack lays out an archive and written in one forward pass, the data of unchanged entries
// copied from the original inside the kernel where the system can.
#include "archive/Edit.h"

#include "archive/EditCheck.h"
#include "archive/EditOrder.h"
#include "archive/Layout.h"
#include "archive/Names.h"
#include "archive/PackNames.h"
#include "archive/PackPlan.h"
#include "archive/Sort.h"
#include "platform/CloseBehind.h"
#include "platform/File.h"
#include "platform/InputFolder.h"
#include "platform/WriteBehind.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace tesserine::archive {
namespace {

namespace fs = std::filesystem;
using Item = packplan::ViewItem;
using Plan = packplan::ViewPlan;

constexpr std::size_t kMaxEntries = 65535;
constexpr std::size_t kHeldFiles = 256; // files to add kept open, counted in held_

struct StatusEntry {
    EditStatus status;
    const char* text;
};

constexpr std::array<StatusEntry, 19> kStatusTexts = {{
    {EditStatus::Ok, "edited"},
    {EditStatus::ArchiveUnreadable, "the archive cannot be read whole"},
    {EditStatus::NoSuchEntry, "no such entry"},
    {EditStatus::Ambiguous, "the name stands for several entries; give it with its folder"},
    {EditStatus::NameTaken, "another entry has that name"},
    {EditStatus::NamedTwice, "the edit gives that name to two entries"},
    {EditStatus::ChangedTwice, "the edit changes that entry twice"},
    {EditStatus::IsAFolder, "a folder, whose files are added only when asked to add them all"},
    {EditStatus::NotAFile, "neither a file nor a folder"},
    {EditStatus::NotAPicture, "a picture must be named after its texture entry, with .png added"},
    {EditStatus::PictureRefused, "the picture cannot become the texture"},
    {EditStatus::SourceUnreadable, "cannot be read"},
    {EditStatus::NameRule, "breaks a rule of names"},
    {EditStatus::EntryDamaged, "its data runs past the end of the archive or has a negative "
                               "length"},
    {EditStatus::InUse, "is in use by another program; it was not changed"},
    {EditStatus::ReadFailed, "changed or could not be read while the archive was written"},
    {EditStatus::WriteFailed, "the archive cannot be written"},
    {EditStatus::CheckFailed, "the written archive does not pass the archive check"},
    {EditStatus::Cancelled, "cancelled; the archive was not changed"},
}};

std::string Shown(std::string_view folder, std::string_view name) {
    return Utf8FromCp1252(ShownName(folder, name));
}

// "folder/name" apart; the folder is empty for a Name without one.
void SplitName(std::string_view text, std::string& folder, std::string& name) {
    const auto slash = text.rfind('/');
    folder = slash == text.npos ? std::string() : std::string(text.substr(0, slash));
    name = std::string(slash == text.npos ? text : text.substr(slash + 1));
}

// A key of a Name and its folder for looking entries up (FNV-1a, the folder behind a 0 byte
// that no Name holds); equal keys are then told apart by the texts.
std::uint64_t NameKey(std::string_view name, std::string_view folder) {
    std::uint64_t h = 14695981039346656037ull;
    auto add = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
    for (unsigned char c : name) {
        add(c);
    }
    add(0);
    for (unsigned char c : folder) {
        add(c);
    }
    return h;
}

// The key under which Windows finds "folder/name", one byte a character, in `key`: names
// compare by it without a text of their own each.
void FoldShown(std::string& key, std::string_view folder, std::string_view name) {
    key.clear();
    if (!folder.empty()) {
        AppendWindowsNameBytes(key, folder);
        key += '/';
    }
    AppendWindowsNameBytes(key, name);
}

// Ok, or the rule the Name breaks.
PackStatus CheckName(std::string_view folder, std::string_view name) {
    if (auto s = packnames::CheckEntryName(name); s != PackStatus::Ok) {
        return s;
    }
    return folder.empty() ? PackStatus::Ok : packnames::CheckFolder(folder);
}

} // namespace

// One entry of the new table: where its data comes from. Its Name and place in the order
// are its editorder::Key, kept beside it.
struct ArchiveEdit::Row {
    std::int64_t size = 0;
    std::int64_t from = -1;  // in the archive: its block header (kept) or its data (renamed)
    bool withHeader = false; // the original block header comes along with the data
    std::uint8_t flag = layout::kEntryFlag;
    const fs::path* file = nullptr;                  // or the data of this file
    Held held;                                       // open for the write, if it is
    const std::vector<std::uint8_t>* data = nullptr; // or these bytes
};

const char* EditStatusText(const EditResult& result) {
    if (result.status == EditStatus::NameRule) {
        return PackStatusText(result.rule);
    }
    for (const auto& entry : kStatusTexts) {
        if (entry.status == result.status) {
            return entry.text;
        }
    }
    return "unknown failure";
}

std::string EditClosingText(const EditResult& r) {
    return std::to_string(r.added) + " added, " + std::to_string(r.replaced) + " replaced, " +
           std::to_string(r.deleted) + " deleted, " + std::to_string(r.renamed) + " renamed in " +
           FormatElapsed(r.seconds) + "s";
}

ArchiveEdit::ArchiveEdit(const fs::path& archive) : path_(archive) {
    Read();
}

ArchiveEdit::ArchiveEdit(const fs::path& archive, const std::vector<fs::path>& toAdd)
    : path_(archive) {
#ifdef _WIN32
    // The files open on workers while the table is read and the edit is planned: both mostly
    // wait on Wine's server. Their sizes are asked of the file system meanwhile, which costs
    // no round trip to it; the write takes the files once it needs them.
    if (!toAdd.empty()) {
        ahead_ = std::make_shared<Ahead>();
        for (std::size_t i = 0; i < toAdd.size() && i < kHeldFiles; ++i) {
            ahead_->index.try_emplace(toAdd[i], i); // a file named twice: once
        }
        ahead_->opening = std::async(std::launch::async, [toAdd] { return OpenAll(toAdd); });
    }
#else
    (void)toAdd;
#endif
    Read();
}

void ArchiveEdit::Read() {
    // A link is followed: the file it names is edited, not replaced by a file of its own.
    std::error_code ec;
    if (fs::is_symlink(path_, ec)) {
        if (fs::path real = fs::canonical(path_, ec); !ec) {
            path_ = std::move(real);
        }
    }
    ListResult listed = ListTable(path_, head_);
    const ReadOnlyFile file = ReadOnlyFile::Open(path_);
    const std::size_t tableEnd = static_cast<std::size_t>(
        layout::kHeaderSize + layout::kEntrySize * std::int64_t(listed.entries.size()));
    if (listed.status != archive::Status::Ok || !file.IsOpen() || head_.size() != tableEnd) {
        Refuse(EditStatus::ArchiveUnreadable, {});
        return;
    }
    length_ = file.Size();
    entries_ = std::move(listed.entries);
    if (!AssumeLengths(file) && !ReadLengths()) {
        Refuse(EditStatus::ArchiveUnreadable, {});
        return;
    }
    changes_.assign(entries_.size(), 0);
}

// Blocks lie one behind the other, as pack and the game lay them out: each entry's length is
// taken as the distance to the next block, or to the closing text, without reading a block
// header. Whatever is copied with a header that way, the check of the written archive
// compares with the length its header holds; where one differs, Apply reads them all.
bool ArchiveEdit::AssumeLengths(const ReadOnlyFile& file) {
    const std::vector<std::uint32_t> byStart =
        OrderByOffset(entries_.size(), [this](std::size_t i) { return entries_[i].StartPosition; });
    std::array<char, layout::kTerminator.size()> closing{};
    const std::int64_t mark = length_ - std::int64_t(closing.size());
    const bool closed = mark >= 0 &&
                        file.ReadAt(mark, closing.data(), closing.size()) == closing.size() &&
                        std::equal(closing.begin(), closing.end(), layout::kTerminator.begin());
    const std::int64_t dataEnd = closed ? mark : length_;
    const std::int64_t dataStart = std::int64_t(head_.size()) + layout::kLookupTableSize;
    for (std::size_t k = 0; k < byStart.size(); ++k) {
        LGPEntry& e = entries_[byStart[k]];
        const std::int64_t next =
            k + 1 < byStart.size() ? entries_[byStart[k + 1]].StartPosition : dataEnd;
        const std::int64_t size = next - e.StartPosition - layout::kBlockHeaderSize;
        if (e.StartPosition < dataStart || size < 0 || size > INT32_MAX) {
            return false; // blocks shared or out of place: their headers tell
        }
        e.Size = static_cast<std::int32_t>(size);
        e.EndPosition = std::int64_t(e.StartPosition) + size;
    }
    lengthsAssumed_ = true;
    return true;
}

bool ArchiveEdit::ReadLengths() {
    if (lengthsRead_) {
        return true;
    }
    ListResult listed = ListArchive(path_);
    if (listed.status != archive::Status::Ok || listed.entries.size() != entries_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const LGPEntry& read = listed.entries[i];
        LGPEntry& e = entries_[i];
        if (read.Name != e.Name || read.Folder != e.Folder ||
            read.StartPosition != e.StartPosition) {
            return false; // another archive now
        }
        e.Size = read.Size;
        e.EndPosition = read.EndPosition;
        e.LengthKnown = read.LengthKnown;
    }
    lengthsAssumed_ = false;
    lengthsRead_ = true;
    return true;
}

// The length entry `i`'s block header holds, for an entry whose data goes without it.
void ArchiveEdit::KnowLength(std::size_t i) {
    LGPEntry& e = entries_[i];
    if (e.LengthKnown) {
        return;
    }
    const ReadOnlyFile file = ReadOnlyFile::Open(path_);
    std::array<unsigned char, 4> field{};
    const bool read = file.IsOpen() && file.Size() == length_ &&
                      file.ReadAt(std::int64_t(e.StartPosition) + layout::kBlockLengthOffset,
                                  field.data(), field.size()) == field.size();
    e.Size = read ? Int32At(field.data()) : -1; // unreadable: Rows refuses it as damaged
    e.EndPosition = std::int64_t(e.StartPosition) + e.Size;
    e.LengthKnown = read;
}

void ArchiveEdit::Refuse(EditStatus status, std::string subject, PackStatus rule,
                         std::string other) {
    if (failed_.status == EditStatus::Ok) {
        failed_.status = status;
        failed_.rule = rule;
        failed_.subject = std::move(subject);
        failed_.other = std::move(other);
    }
}

void ArchiveEdit::RefuseFile(EditStatus status, PackStatus rule, std::string file) {
    if (failed_.status == EditStatus::Ok) {
        Refuse(status, {}, rule);
        failed_.file = std::move(file);
    }
}

bool ArchiveEdit::Changed(std::size_t i) const {
    return changes_[i] != 0;
}

#ifdef _WIN32
std::vector<ArchiveEdit::Held> ArchiveEdit::OpenAll(const std::vector<fs::path>& files) {
    // A round trip is mostly the wait for the server to wake and answer: a few threads keep
    // several on their way at once. With 100 files under Wine on two processors, one thread
    // took 21 ms, two or three 12 to 13, four or more 15.
    const std::size_t n = std::min(files.size(), kHeldFiles);
    constexpr std::size_t kPerThread = 16, kThreads = 3;
    std::vector<Held> opened(n);
    std::atomic<std::size_t> next{0};
    auto open = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < n;) {
            // The look at its kind also fetches what its reads need, a round trip of its own.
            auto file = std::make_shared<const ReadOnlyFile>(ReadOnlyFile::Open(files[i]));
            if (file->IsRegularFile()) {
                opened[i] = std::move(file);
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < std::min<std::size_t>(kThreads, n / kPerThread); ++t) {
        threads.emplace_back(open);
    }
    open();
    for (auto& t : threads) {
        t.join();
    }
    return opened;
}

ArchiveEdit::Held ArchiveEdit::Ahead::Take(const fs::path& file) {
    const std::lock_guard<std::mutex> hold(lock);
    if (opening.valid()) {
        opened = opening.get();
    }
    const auto found = index.find(file);
    if (found == index.end() || found->second >= opened.size()) {
        return {};
    }
    // Given out once, so that the file closes once the write is done with it.
    return std::move(opened[found->second]);
}
#endif

bool ArchiveEdit::TakeFile(const fs::path& file, std::int64_t& size, Held& held) {
#ifdef _WIN32
    if (ahead_ && ahead_->index.count(file) != 0 && held_ < kHeldFiles) {
        if (size = PlainFileSize(file); size >= 0) {
            ++held_;
            return true; // opening on a worker; held is set when the write takes it
        }
    }
#endif
    // Opened first: under Wine a look at the file's kind costs its server several calls, so
    // it is taken only to name what could not be opened.
    Held opened = std::make_shared<const ReadOnlyFile>(ReadOnlyFile::Open(file));
    size = opened->IsRegularFile() ? opened->Size() : -1;
    // Kept open for the write, which then need not open it again (under Wine each open is a
    // round trip to its server); a few hundred at most, as the system allows a process few.
    if (size >= 0 && held_ < kHeldFiles) {
        held = std::move(opened);
        ++held_;
    }
    if (size < 0) {
        // A file of data that did not open (held by another program, or not ours to read)
        // is one that cannot be read.
        std::error_code ec;
        const auto status = fs::status(file, ec);
        RefuseFile(fs::is_directory(status) ? EditStatus::IsAFolder
                   : fs::exists(status) && !fs::is_regular_file(status)
                       ? EditStatus::NotAFile
                       : EditStatus::SourceUnreadable,
                   PackStatus::Ok, packnames::Utf8Of(file));
        return false;
    }
    return true;
}

std::vector<std::size_t> ArchiveEdit::Find(std::string_view name) const {
    // The entries of exactly that Name first, so that one of two case twins can be named.
    auto find = [&](auto&& same) {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const auto& row = entries_[i];
            if (same(row.Name) || (!row.Folder.empty() && same(ShownName(row)))) {
                found.push_back(i);
            }
        }
        return found;
    };
    auto found = find([&](std::string_view text) { return text == name; });
    if (found.empty()) {
        const std::u32string key = WindowsNameKey(name);
        found = find([&](std::string_view text) { return WindowsNameKey(text) == key; });
    }
    return found;
}

void ArchiveEdit::Add(const fs::path& file, std::string_view name, std::string_view folder) {
    if (failed_.status != EditStatus::Ok) {
        return;
    }
    const std::string shown = Shown(folder, name);
    if (auto s = CheckName(folder, name); s != PackStatus::Ok) {
        Refuse(EditStatus::NameRule, shown, s);
        return;
    }
    std::int64_t size = 0;
    Held held;
    if (!TakeFile(file, size, held)) {
        return;
    }
    // An entry of exactly this Name and folder takes the file's data; the entries are looked
    // up in a table by a key of Name and folder, as a folder of files may add many.
    if (byName_.empty()) {
        std::size_t slots = 16;
        while (slots < 2 * entries_.size()) {
            slots *= 2;
        }
        byName_.assign(slots, 0);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            std::size_t at = NameKey(entries_[i].Name, entries_[i].Folder) & (slots - 1);
            while (byName_[at] != 0) {
                at = (at + 1) & (slots - 1);
            }
            byName_[at] = static_cast<std::uint32_t>(i + 1);
        }
    }
    std::size_t match = entries_.size(), matches = 0;
    const std::size_t mask = byName_.size() - 1;
    for (std::size_t at = NameKey(name, folder) & mask; byName_[at] != 0; at = (at + 1) & mask) {
        const std::size_t i = byName_[at] - 1;
        if (entries_[i].Name == name && entries_[i].Folder == folder) {
            match = i;
            ++matches;
        }
    }
    if (matches > 1) {
        Refuse(EditStatus::Ambiguous, shown);
        return;
    }
    if (match < entries_.size()) {
        if (Changed(match)) {
            Refuse(EditStatus::ChangedTwice, shown);
            return;
        }
        Replacement& r = replaced_[match];
        r.file = file;
        r.size = size;
        r.held = std::move(held);
        changes_[match] |= kReplaced;
        return;
    }
    for (const auto& a : added_) {
        if (a.name == name && a.folder == folder) {
            Refuse(EditStatus::NamedTwice, shown);
            return;
        }
    }
    added_.push_back({file, size, std::string(name), std::string(folder), std::move(held)});
}

void ArchiveEdit::AddFile(const fs::path& file, std::string_view name, std::string_view folder) {
    std::string own;
    if (name.empty() && !packnames::Cp1252FromPathPart(file.filename(), own)) {
        RefuseFile(EditStatus::NameRule, PackStatus::NotInCodePage, packnames::Utf8Of(file));
        return;
    }
    Add(file, name.empty() ? std::string_view(own) : name, folder);
}

void ArchiveEdit::AddFolder(const fs::path& folder, std::string_view under) {
    std::vector<packplan::Item> files;
    InputFolder input(folder);
    if (const auto walked = packplan::Walk(input, folder, files); walked.status != PackStatus::Ok) {
        const std::string top = packnames::Utf8Of(folder);
        RefuseFile(EditStatus::NameRule, walked.status,
                   walked.subject.empty() ? top : top + "/" + walked.subject);
        return;
    }
    // The walk's order is the file system's; messages name the same file on every system.
    std::sort(files.begin(), files.end(), [](const packplan::Item& a, const packplan::Item& b) {
        return a.relative < b.relative;
    });
    for (const auto& file : files) {
        std::string at(under);
        if (!file.folder.empty()) {
            at += (at.empty() ? "" : "/") + file.folder;
        }
        Add(file.source, file.name, at);
    }
}

void ArchiveEdit::ReplaceWith(std::size_t index, std::vector<std::uint8_t> data) {
    if (index >= entries_.size() || failed_.status != EditStatus::Ok) {
        return;
    }
    if (Changed(index)) {
        Refuse(EditStatus::ChangedTwice, Utf8FromCp1252(ShownName(entries_[index])));
        return;
    }
    Replacement& r = replaced_[index];
    r.inMemory = true;
    r.data = std::move(data);
    changes_[index] |= kReplaced;
}

bool ArchiveEdit::ReadEntry(std::size_t index, std::vector<std::uint8_t>& data) const {
    if (index >= entries_.size()) {
        return false;
    }
    const auto& e = entries_[index];
    const ReadOnlyFile file = ReadOnlyFile::Open(path_);
    std::array<unsigned char, 4> field{};
    if (!e.LengthKnown &&
        (!file.IsOpen() || file.ReadAt(std::int64_t(e.StartPosition) + layout::kBlockLengthOffset,
                                       field.data(), 4) != 4)) {
        return false;
    }
    const std::int64_t size = e.LengthKnown ? e.Size : Int32At(field.data());
    if (size < 0 || std::int64_t(e.StartPosition) + layout::kBlockHeaderSize + size > length_) {
        return false;
    }
    data.resize(static_cast<std::size_t>(size));
    return file.IsOpen() && file.Size() == length_ &&
           file.ReadAt(std::int64_t(e.StartPosition) + layout::kBlockHeaderSize, data.data(),
                       data.size()) == data.size();
}

void ArchiveEdit::Delete(std::string_view name) {
    const auto found = Find(name);
    if (found.empty()) {
        Refuse(EditStatus::NoSuchEntry, Utf8FromCp1252(name));
    }
    for (std::size_t i : found) {
        DeleteAt(i);
    }
}

void ArchiveEdit::DeleteAt(std::size_t index) {
    if (index >= entries_.size() || (changes_[index] & kDeleted) != 0) {
        return; // two patterns may name one entry
    }
    if (Changed(index)) {
        Refuse(EditStatus::ChangedTwice, Utf8FromCp1252(ShownName(entries_[index])));
        return;
    }
    changes_[index] |= kDeleted;
}

void ArchiveEdit::Rename(std::string_view name, std::string_view newName) {
    const auto found = Find(name);
    if (found.size() != 1) {
        Refuse(found.empty() ? EditStatus::NoSuchEntry : EditStatus::Ambiguous,
               Utf8FromCp1252(name));
        return;
    }
    RenameAt(found[0], newName);
}

void ArchiveEdit::RenameAt(std::size_t i, std::string_view newName) {
    if (i >= entries_.size() || failed_.status != EditStatus::Ok) {
        return;
    }
    std::string folder, base;
    SplitName(newName, folder, base);
    if (auto s = CheckName(folder, base); s != PackStatus::Ok) {
        Refuse(EditStatus::NameRule, Shown(folder, base), s);
        return;
    }
    if (Changed(i)) {
        Refuse(EditStatus::ChangedTwice, Utf8FromCp1252(ShownName(entries_[i])));
        return;
    }
    renamed_[i] = {base, folder};
    changes_[i] |= kRenamed;
    KnowLength(i); // its data goes behind a new header
}

void ArchiveEdit::ReplaceAt(std::size_t i, const fs::path& file) {
    if (i >= entries_.size() || failed_.status != EditStatus::Ok) {
        return;
    }
    std::int64_t size = 0;
    Held held;
    if (!TakeFile(file, size, held)) {
        return;
    }
    if (Changed(i)) {
        Refuse(EditStatus::ChangedTwice, Utf8FromCp1252(ShownName(entries_[i])));
        return;
    }
    Replacement& r = replaced_[i];
    r.file = file;
    r.size = size;
    r.held = std::move(held);
    changes_[i] |= kReplaced;
}

// The new table before it is ordered: the entries kept, in their order, then those added.
// The keys view the texts the edit holds, which stay as they are until the edit is done.
EditResult ArchiveEdit::Rows(std::vector<Row>& rows, std::vector<editorder::Key>& keys) const {
    EditResult result;
    rows.reserve(entries_.size() + added_.size());
    keys.reserve(entries_.size() + added_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& e = entries_[i];
        const std::uint8_t changes = changes_[i];
        if ((changes & kDeleted) != 0) {
            ++result.deleted;
            continue;
        }
        Row& row = rows.emplace_back();
        editorder::Key& key = keys.emplace_back();
        row.flag = static_cast<std::uint8_t>(head_[static_cast<std::size_t>(
            layout::kHeaderSize + layout::kEntrySize * std::int64_t(i) +
            layout::kEntryFlagOffset)]);
        const bool renamed = (changes & kRenamed) != 0;
        if (renamed) {
            const Renamed& r = renamed_.at(i);
            key.name = r.name;
            key.folder = r.folder;
            key.slot = layout::LookupSlot(r.name);
            key.moved = key.slot != layout::LookupSlot(e.Name);
            key.newName = true;
            ++result.renamed;
        } else {
            key.name = e.Name;
            key.folder = e.Folder;
            key.slot = layout::LookupSlot(e.Name);
        }
        const Replacement* replaced = (changes & kReplaced) != 0 ? &replaced_.at(i) : nullptr;
        if (replaced != nullptr && replaced->inMemory) {
            row.data = &replaced->data;
            row.size = static_cast<std::int64_t>(replaced->data.size());
            ++result.replaced;
        } else if (replaced != nullptr) {
            row.file = &replaced->file;
            row.held = replaced->held;
            row.size = replaced->size;
            ++result.replaced;
        } else {
            const std::int64_t end =
                std::int64_t(e.StartPosition) + layout::kBlockHeaderSize + e.Size;
            if (e.Size < 0 || end > length_) {
                result.status = EditStatus::EntryDamaged;
                result.subject = Utf8FromCp1252(ShownName(e));
                return result;
            }
            row.size = e.Size;
            row.withHeader = !renamed;
            row.from = e.StartPosition + (renamed ? layout::kBlockHeaderSize : 0);
        }
    }
    for (const auto& a : added_) {
        Row& row = rows.emplace_back();
        editorder::Key& key = keys.emplace_back();
        key.name = a.name;
        key.folder = a.folder;
        key.slot = layout::LookupSlot(a.name);
        key.newName = key.moved = true;
        row.size = a.size;
        row.file = &a.file;
        row.held = a.held;
        ++result.added;
    }
    return result;
}

// A new Name may not be another entry's, nor, unless allowed, differ from one only in
// letter case; the entries the archive already holds are taken as they are.
EditResult ArchiveEdit::CheckNames(const std::vector<editorder::Key>& keys,
                                   const EditOptions& options) const {
    EditResult result;
    if (keys.size() > kMaxEntries) {
        result.status = EditStatus::NameRule;
        result.rule = PackStatus::TooManyEntries;
        return result;
    }
    // Only a new Name can clash: the keys of the new Names are gathered, then each entry's
    // key, built in one reused buffer, is looked up among them, rather than a table of every
    // key.
    std::unordered_map<std::string, std::vector<std::size_t>> byKey;
    std::string folded;
    for (const auto& key : keys) {
        if (key.newName) {
            FoldShown(folded, key.folder, key.name);
            byKey.try_emplace(folded);
        }
    }
    if (byKey.empty()) {
        return result;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        FoldShown(folded, keys[i].folder, keys[i].name);
        if (const auto found = byKey.find(folded); found != byKey.end()) {
            found->second.push_back(i);
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& key = keys[i];
        if (!key.newName) {
            continue;
        }
        FoldShown(folded, key.folder, key.name);
        for (std::size_t j : byKey.at(folded)) {
            const auto& other = keys[j];
            if (j == i) {
                continue;
            }
            const bool same = other.name == key.name && other.folder == key.folder;
            if (same || !options.allowCaseTwins) {
                result.status = !same           ? EditStatus::NameRule
                                : other.newName ? EditStatus::NamedTwice
                                                : EditStatus::NameTaken;
                result.rule = same ? PackStatus::Ok : PackStatus::CaseTwins;
                result.subject = Shown(key.folder, key.name);
                result.other = same ? std::string() : Shown(other.folder, other.name);
                return result;
            }
        }
    }
    return result;
}

namespace {

EditResult Failure(EditStatus status, std::string detail = {}, std::string file = {}) {
    EditResult r;
    r.status = status;
    r.detail = std::move(detail);
    r.file = std::move(file);
    return r;
}

// Runs of kept blocks that lie one behind the other in the original go in one copy, made in
// pieces whose write-out starts behind them.
class Copier {
public:
    Copier(const ReadOnlyFile& archive, OutputFile& out, WriteBehind& behind,
           editcheck::EarlyReadBack* early)
        : archive_(archive), out_(out), behind_(behind), early_(early) {}
    // `size` bytes at `from` of the archive go to `to` of the output.
    void Keep(std::int64_t from, std::int64_t size, std::int64_t to) {
        if (size_ > 0 && from_ + size_ == from) {
            size_ += size;
            return;
        }
        flushed_ = flushed_ && Flush();
        from_ = from;
        size_ = size;
        to_ = to;
    }
    // False when this or an earlier copy failed; ReadFailed() tells a failed read.
    bool Flush() {
        if (size_ == 0) {
            return flushed_;
        }
        constexpr std::int64_t kPiece = 8 << 20;
        auto copied = OutputFile::CopyResult::Ok;
        for (std::int64_t done = 0; done < size_ && copied == OutputFile::CopyResult::Ok;) {
            const std::int64_t n = std::min(kPiece, size_ - done);
            copied = CopyPiece(from_ + done, n, to_ + done);
            behind_.Copied(from_ + done, from_ + done + n);
            done += n;
            behind_.Written(to_ + done);
            if (early_ != nullptr && copied == OutputFile::CopyResult::Ok) {
                early_->Written(to_ + done);
            }
        }
        size_ = 0;
        readFailed_ = copied == OutputFile::CopyResult::ReadShort;
        return flushed_ = flushed_ && copied == OutputFile::CopyResult::Ok;
    }
    bool ReadFailed() const { return readFailed_; }
    void Release() { buffer_ = std::vector<char>(); }

private:
    // A piece whose place in the output lies a whole number of pages from its place in the
    // original goes to the kernel, where a file system may share its blocks instead of
    // copying them. Any other piece the kernel copies page by page into two pages each: on
    // ext4 that measured half again slower than reads and writes through a buffer small
    // enough to stay in the processor's cache.
    OutputFile::CopyResult CopyPiece(std::int64_t from, std::int64_t size, std::int64_t to) {
        constexpr std::int64_t kPage = 4096;
        constexpr std::size_t kBuffer = 1 << 20;
        if ((from - to) % kPage == 0) {
            return out_.CopyFrom(archive_, from, static_cast<std::size_t>(size));
        }
        if (buffer_.empty()) {
            buffer_.resize(kBuffer);
        }
        for (std::int64_t done = 0; done < size;) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kBuffer, size - done));
            if (archive_.ReadAt(from + done, buffer_.data(), n) != n) {
                return OutputFile::CopyResult::ReadShort;
            }
            if (!out_.Write(buffer_.data(), n)) {
                return OutputFile::CopyResult::WriteFailed;
            }
            done += static_cast<std::int64_t>(n);
            // The read-back follows buffer by buffer, so that little of it is left once the
            // last piece is written.
            if (early_ != nullptr) {
                early_->Written(to + done);
            }
        }
        return OutputFile::CopyResult::Ok;
    }

    const ReadOnlyFile& archive_;
    OutputFile& out_;
    WriteBehind& behind_;
    editcheck::EarlyReadBack* early_;
    std::int64_t from_ = 0, size_ = 0, to_ = 0;
    bool flushed_ = true, readFailed_ = false;
    std::vector<char> buffer_;
};

} // namespace

EditResult ArchiveEdit::Write(std::vector<Row>& unordered, std::vector<editorder::Key>& keys,
                              const EditOptions& options, const EditCallbacks& callbacks) const {
    // The plan's items view the Names the edit holds, in the new order; the rows keep where
    // each entry's data comes from. Texts for messages are made only for a message.
    const std::vector<std::size_t> order = editorder::Arrange(keys);
    Plan plan;
    plan.items.resize(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        Item& item = plan.items[k];
        const editorder::Key& key = keys[order[k]];
        item.name = key.name;
        item.folder = key.folder;
        item.slot = key.slot;
        item.size = unordered[order[k]].size;
    }
    if (auto laid = packplan::Lay(plan); laid.status != PackStatus::Ok) {
        EditResult r = Failure(EditStatus::NameRule);
        r.rule = laid.status;
        r.subject = laid.subject;
        return r;
    }
    // The header's other bytes and each entry's 1-byte field stay as they were.
    plan.head.replace(0, 12, head_, 0, 12);
    for (std::size_t k = 0; k < order.size(); ++k) {
        plan.head[static_cast<std::size_t>(
            layout::kHeaderSize + layout::kEntrySize * std::int64_t(k) +
            layout::kEntryFlagOffset)] = static_cast<char>(unordered[order[k]].flag);
    }

    ReadOnlyFile archive = ReadOnlyFile::Open(path_);
    if (!archive.IsOpen() || archive.Size() != length_) {
        return Failure(EditStatus::ReadFailed);
    }
    OutputFile out = OutputFile::Create(path_);
    if (!out.IsOpen() || !out.Write(plan.head.data(), plan.head.size())) {
        return Failure(EditStatus::WriteFailed, out.ErrorText());
    }
    WriteBehind behind(out.TemporaryPath(), archive);
    // Beside a worker that sends the pages to the disk, a second one reading them back
    // competes with it and the copy for the processors: on ext4 that measured slower than
    // the read-back after the write. Windows has no such worker.
#ifdef _WIN32
    constexpr bool readEarly = true;
#else
    const bool readEarly = !behind.Working();
#endif
    std::optional<editcheck::EarlyReadBack> early;
    if (!out.TemporaryPath().empty() && readEarly) {
        early.emplace(out.TemporaryPath(), plan);
    }
    Copier copier(archive, out, behind, early ? &*early : nullptr);
    auto wrote = [&](const Item& item) {
        if (early) {
            early->Written(item.offset + layout::kBlockHeaderSize + item.size);
        }
    };
    std::array<char, layout::kBlockHeaderSize> blockHeader;
    auto copyFailed = [&] {
        return copier.ReadFailed() ? Failure(EditStatus::ReadFailed)
                                   : Failure(EditStatus::WriteFailed, out.ErrorText());
    };
#ifdef _WIN32
    if (ahead_) {
        for (Row& row : unordered) {
            if (row.file != nullptr && !row.held) {
                row.held = ahead_->Take(*row.file);
            }
        }
    }
#endif
    CloseBehind closer;
    for (std::size_t k = 0; k < order.size(); ++k) {
        Row& row = unordered[order[k]];
        const Item& item = plan.items[k];
        if (callbacks.cancelled && callbacks.cancelled()) {
            return Failure(EditStatus::Cancelled);
        }
        if (callbacks.beforeEntry) {
            callbacks.beforeEntry(k, order.size(), Shown(item.folder, item.name));
        }
        if (row.withHeader) {
            copier.Keep(row.from, layout::kBlockHeaderSize + item.size, item.offset);
            continue;
        }
        if (!copier.Flush()) {
            return copyFailed();
        }
        blockHeader.fill('\0');
        item.name.copy(blockHeader.data(), item.name.size());
        const auto length = static_cast<std::uint32_t>(item.size);
        for (int b = 0; b < 4; ++b) {
            blockHeader[layout::kNameSize + b] = static_cast<char>(length >> (8 * b));
        }
        if (!out.Write(blockHeader.data(), blockHeader.size())) {
            return Failure(EditStatus::WriteFailed, out.ErrorText());
        }
        if (row.data != nullptr) {
            if (!out.Write(row.data->data(), row.data->size())) {
                return Failure(EditStatus::WriteFailed, out.ErrorText());
            }
            wrote(item);
            continue;
        }
        if (row.file == nullptr) {
            copier.Keep(row.from, item.size, item.offset + layout::kBlockHeaderSize);
            continue;
        }
        const ReadOnlyFile opened = row.held ? ReadOnlyFile() : ReadOnlyFile::Open(*row.file);
        const ReadOnlyFile& file = row.held ? *row.held : opened;
        if (!file.IsOpen()) {
            return Failure(EditStatus::SourceUnreadable, {}, packnames::Utf8Of(*row.file));
        }
        const bool whole = file.Size() == item.size;
        const auto copied = whole ? out.CopyFrom(file, 0, static_cast<std::size_t>(item.size))
                                  : OutputFile::CopyResult::ReadShort;
        if (copied == OutputFile::CopyResult::WriteFailed) {
            return Failure(EditStatus::WriteFailed, out.ErrorText());
        }
        if (copied != OutputFile::CopyResult::Ok || file.Size() != item.size) {
            return Failure(EditStatus::ReadFailed, {}, packnames::Utf8Of(*row.file));
        }
        if (row.held) {
            closer.Take(std::move(row.held));
        }
        wrote(item);
    }
    closer.Done();
    if (!copier.Flush()) {
        return copyFailed();
    }
    if (!out.Write(layout::kTerminator.data(), layout::kTerminator.size())) {
        return Failure(EditStatus::WriteFailed, out.ErrorText());
    }
    if (archive.Size() != length_) {
        return Failure(EditStatus::ReadFailed);
    }
    // What the write alone needed goes before the check, whose memory then reuses it instead
    // of fresh pages (a fault each).
    copier.Release();
    unordered = std::vector<Row>();
    keys = std::vector<editorder::Key>();
    const fs::path written = out.TemporaryPath();
    behind.Written(plan.archiveSize);
    if (!written.empty() && !editcheck::Passes(written, plan, early ? &early->Finish() : nullptr)) {
        return Failure(EditStatus::CheckFailed);
    }
#ifndef _WIN32
    // The edited archive stands in for the original: it keeps who may read and write it.
    if (!written.empty()) {
        std::error_code ec;
        const fs::perms mode = fs::status(path_, ec).permissions();
        if (!ec) {
            fs::permissions(written, mode, ec);
        }
        if (ec) {
            return Failure(EditStatus::WriteFailed, ec.message());
        }
    }
#endif
    if (callbacks.cancelled && callbacks.cancelled()) {
        return Failure(EditStatus::Cancelled);
    }
    // Windows replaces no file that is open, the edit's own reading of it included; the
    // worker behind the copy uses it until it stops.
    behind.Finish();
    archive.Close();
    if (!out.Commit()) {
        return Failure(out.TargetInUse() ? EditStatus::InUse : EditStatus::WriteFailed,
                       out.ErrorText());
    }
    EditResult done;
    if (!options.table) {
        return done;
    }
    done.table.reserve(plan.items.size());
    for (std::size_t k = 0; k < plan.items.size(); ++k) {
        const Item& item = plan.items[k];
        LGPEntry row;
        row.Name = item.name;
        row.Folder = item.folder;
        row.Size = static_cast<std::int32_t>(item.size);
        row.StartPosition = static_cast<std::int32_t>(item.offset);
        row.EndPosition = item.offset + item.size;
        row.TableIndex = static_cast<std::uint32_t>(k);
        row.LengthKnown = true;
        done.table.push_back(std::move(row));
    }
    return done;
}

EditResult ArchiveEdit::Check(const EditOptions& options) const {
    if (failed_.status != EditStatus::Ok) {
        return failed_;
    }
    std::vector<Row> rows;
    std::vector<editorder::Key> keys;
    EditResult result = Rows(rows, keys);
    return result.status == EditStatus::Ok ? CheckNames(keys, options) : result;
}

EditResult ArchiveEdit::Apply(const EditOptions& options, const EditCallbacks& callbacks) {
    const auto started = std::chrono::steady_clock::now();
    EditResult result = failed_;
    std::vector<Row> rows;
    std::vector<editorder::Key> keys;
    if (result.status == EditStatus::Ok) {
        result = Rows(rows, keys);
    }
    // The rows hold the open files now, and the write lets each go once it is copied.
    for (auto& a : added_) {
        a.held.reset();
    }
    for (auto& [index, r] : replaced_) {
        r.held.reset();
    }
    held_ = 0;
    if (result.status == EditStatus::Ok) {
        const EditResult checked = CheckNames(keys, options);
        if (checked.status != EditStatus::Ok) {
            result = checked;
        }
    }
    EditResult written;
    if (result.status == EditStatus::Ok) {
        written = Write(rows, keys, options, callbacks);
    }
    // A block that does not end where the next one begins: again, with the lengths the
    // block headers hold.
    if (written.status == EditStatus::CheckFailed && lengthsAssumed_) {
        if (!ReadLengths()) {
            written = Failure(EditStatus::ReadFailed);
        } else {
            rows.clear();
            keys.clear();
            result = Rows(rows, keys);
            if (result.status == EditStatus::Ok) {
                written = Write(rows, keys, options, callbacks);
            }
        }
    }
    if (result.status == EditStatus::Ok) {
        if (written.status != EditStatus::Ok) {
            result = std::move(written);
        } else {
            result.table = std::move(written.table);
        }
    }
    if (result.status != EditStatus::Ok) {
        result.added = result.replaced = result.deleted = result.renamed = 0;
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

} // namespace tesserine::archive
