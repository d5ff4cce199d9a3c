// Packing: the plan, then one forward write of the archive through an output file that
// takes the target's name only once the whole archive is written and checked.
#include "archive/Pack.h"

#include "archive/Archive.h"
#include "archive/Layout.h"
#include "archive/PackPlan.h"
#include "archive/Verify.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace tesserine::archive {
namespace {

namespace fs = std::filesystem;
using packplan::Item;
using packplan::Plan;

struct StatusEntry {
    PackStatus status;
    const char* text;
};

constexpr std::array<StatusEntry, 20> kStatusTexts = {{
    {PackStatus::Ok, "packed"},
    {PackStatus::FolderMissing, "does not exist"},
    {PackStatus::FolderUnreadable, "the folder cannot be read"},
    {PackStatus::NotAFile, "neither a file nor a folder"},
    {PackStatus::NotInCodePage, "the name has characters that code page 1252 cannot hold"},
    {PackStatus::NameTooLong, "the name is longer than 20 bytes"},
    {PackStatus::NameNoSlot, "the name must start with a letter, a digit, \"_\" or \"-\", "
                             "followed by one of those or \".\""},
    {PackStatus::NameBadCharacter, "the name holds a character that Windows refuses in names "
                                   "or a trailing space, or is a device name"},
    {PackStatus::FolderTooLong, "the folder is longer than 128 bytes"},
    {PackStatus::CaseTwins, "differs only in letter case from another file"},
    {PackStatus::TooManyEntries, "holds more than 65,535 files"},
    {PackStatus::TooLarge, "the archive would pass 2,147,483,647 bytes"},
    {PackStatus::OrderUnreadable, "the order list cannot be read"},
    {PackStatus::OrderTwice, "the order list names it twice"},
    {PackStatus::OrderSplitsSlot, "the order puts it apart from the other names of its lookup "
                                  "slot"},
    {PackStatus::TargetIsInput, "the archive would replace one of the files it packs"},
    {PackStatus::ReadFailed, "cannot be read whole, or changed while packing"},
    {PackStatus::WriteFailed, "the archive cannot be written"},
    {PackStatus::CheckFailed, "the written archive does not pass the archive check"},
    {PackStatus::Cancelled, "stopped"},
}};

// The target may not be any of the items, hard links included: its identity is taken
// once and compared with what the walk found of each. A Windows walk learns no identities:
// there only the files of the target's length are asked, through their open handles.
bool TargetIsInput(const fs::path& target, const InputFolder& input,
                   const std::vector<Item>& items) {
    const auto identity = IdentityOf(target);
    if (!identity) {
        return false;
    }
    for (const auto& item : items) {
#ifdef _WIN32
        if (static_cast<std::uint64_t>(item.size) != identity->size) {
            continue;
        }
        const auto found = IdentityOf(input.Open(item.file));
        if (found && found->volume == identity->volume && found->file == identity->file) {
            return true;
        }
#else
        (void)input;
        if (item.file.device == identity->volume && item.file.index == identity->file) {
            return true;
        }
#endif
    }
    return false;
}

// Read back before it takes the target's name.
bool CheckWritten(const OutputFile& out, const Plan& plan) {
    const fs::path written = out.TemporaryPath();
    return written.empty() || packplan::CheckWritten(written, plan); // empty: nothing on disk yet
}

PackResult Failed(PackStatus status, const std::string& subject, std::string detail = {}) {
    PackResult r;
    r.status = status;
    r.subject = subject;
    r.detail = std::move(detail);
    return r;
}

// Small files go with their block headers into one buffer, written when full; a large
// file's header goes out with the buffer, and its data is copied inside the kernel.
class BlockWriter {
public:
    explicit BlockWriter(OutputFile& out) : out_(out), buffer_(new char[kCapacity]) {}
    // Bytes in front of or behind the blocks.
    bool Append(std::string_view bytes) {
        if (used_ + bytes.size() > kCapacity) {
            if (!Flush()) {
                return false;
            }
            if (bytes.size() > kCapacity) {
                return out_.Write(bytes.data(), bytes.size());
            }
        }
        bytes.copy(buffer_.get() + used_, bytes.size());
        used_ += bytes.size();
        return true;
    }
    bool Header(const Item& item) {
        if (used_ + layout::kBlockHeaderSize > kCapacity && !Flush()) {
            return false;
        }
        char* at = buffer_.get() + used_;
        std::memset(at, 0, layout::kBlockHeaderSize);
        item.name.copy(at, item.name.size());
        const auto length = static_cast<std::uint32_t>(item.size);
        for (int b = 0; b < 4; ++b) {
            at[layout::kNameSize + b] = static_cast<char>(length >> (8 * b));
        }
        used_ += layout::kBlockHeaderSize;
        return true;
    }
    // Reads the whole file after its header, as long as the walk found it: one byte more is
    // asked for, so that a file grown since shows too; the first read is mostly the only one.
    bool Small(const ReadOnlyFile& file, std::size_t size, bool& changed) {
        if (used_ + size + 1 > kCapacity && !Flush(layout::kBlockHeaderSize)) {
            return false;
        }
        char* at = buffer_.get() + used_;
        std::size_t got = file.ReadUpTo(0, at, size + 1);
        if (got > 0 && got < size) {
            got += file.ReadAt(std::int64_t(got), at + got, size + 1 - got);
        }
        changed = got != size;
        used_ += size;
        return true;
    }
    // Writes all but the last `keep` bytes, which move to the front.
    bool Flush(std::size_t keep = 0) {
        const std::size_t out = used_ - keep;
        const bool ok = out == 0 || out_.Write(buffer_.get(), out);
        std::memmove(buffer_.get(), buffer_.get() + out, keep);
        used_ = keep;
        return ok;
    }
    static constexpr std::size_t kCapacity = std::size_t(1) << 20;
    static constexpr std::size_t kSmall = std::size_t(64) << 10;

private:
    OutputFile& out_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

PackResult Write(const InputFolder& input, const Plan& plan, const fs::path& target,
                 const PackCallbacks& callbacks) {
    OutputFile out = OutputFile::Create(target);
    BlockWriter blocks(out);
    if (!out.IsOpen() || !blocks.Append(plan.head)) {
        return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
    }
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const Item& item = plan.items[i];
        if (callbacks.cancelled && callbacks.cancelled()) {
            return Failed(PackStatus::Cancelled, {});
        }
        if (callbacks.beforeEntry) {
            callbacks.beforeEntry(i, plan.items.size(), item.relative);
        }
        // Reached as the walk found it; its reads tell whether it has that length still.
        ReadOnlyFile file = input.Open(item.file);
        if (!file.IsOpen()) {
            return Failed(PackStatus::ReadFailed, item.relative);
        }
        const auto size = static_cast<std::size_t>(item.size);
        if (!blocks.Header(item)) {
            return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
        }
        if (size <= BlockWriter::kSmall) {
            bool changed = false;
            if (!blocks.Small(file, size, changed)) {
                return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
            }
            if (changed) {
                return Failed(PackStatus::ReadFailed, item.relative);
            }
        } else {
            if (!blocks.Flush()) {
                return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
            }
            switch (out.CopyFrom(file, 0, size)) {
            case OutputFile::CopyResult::Ok:
                break;
            case OutputFile::CopyResult::ReadShort:
                return Failed(PackStatus::ReadFailed, item.relative);
            case OutputFile::CopyResult::WriteFailed:
                return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
            }
            if (file.Size() != item.size) {
                return Failed(PackStatus::ReadFailed, item.relative);
            }
        }
        bytes += item.size;
        if (callbacks.afterEntry) {
            callbacks.afterEntry(i + 1, bytes);
        }
    }
    if (!blocks.Append(layout::kTerminator) || !blocks.Flush()) {
        return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
    }
    if (!CheckWritten(out, plan)) {
        return Failed(PackStatus::CheckFailed, {});
    }
    if (!out.Commit()) {
        return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
    }
    return {};
}

} // namespace

const char* PackStatusText(PackStatus status) {
    for (const auto& entry : kStatusTexts) {
        if (entry.status == status) {
            return entry.text;
        }
    }
    return "unknown failure";
}

PackResult PackArchive(const fs::path& folder, const fs::path& archive, const PackOptions& options,
                       const PackCallbacks& callbacks) {
    const auto started = std::chrono::steady_clock::now();
    Plan plan;
    InputFolder input(folder);
    PackResult result = packplan::Collect(input, folder, options.allowCaseTwins, plan);
    std::vector<std::string> leftOut;
    if (result.status == PackStatus::Ok) {
        result = packplan::Order(options, plan);
        leftOut = std::move(result.leftOut);
    }
    if (result.status == PackStatus::Ok) {
        result = packplan::Lay(plan);
    }
    if (result.status == PackStatus::Ok && TargetIsInput(archive, input, plan.items)) {
        result = Failed(PackStatus::TargetIsInput, {});
    }
    if (result.status == PackStatus::Ok) {
        result = Write(input, plan, archive, callbacks);
    }
    result.leftOut = std::move(leftOut);
    if (result.status == PackStatus::Ok) {
        result.count = plan.items.size();
        result.total = plan.total;
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

PackStatus ReadOrderList(const fs::path& file, std::vector<std::string>& names) {
    names.clear();
    // 65,535 Names with their folders of at most 128 bytes each, with room for blanks.
    constexpr std::int64_t kMost = 64 << 20;
    const ReadOnlyFile in = ReadOnlyFile::Open(file);
    const std::int64_t size = in.IsOpen() ? in.Size() : -1;
    if (size < 0 || size > kMost) {
        return PackStatus::OrderUnreadable;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    if (in.ReadAt(0, text.data(), text.size()) != text.size()) {
        return PackStatus::OrderUnreadable;
    }
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.erase(0, 3); // the mark some editors put in front of UTF-8
    }
    for (std::size_t from = 0; from < text.size();) {
        std::size_t to = text.find('\n', from);
        if (to == std::string::npos) {
            to = text.size();
        }
        std::string line = text.substr(from, to - from);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            names.push_back(std::move(line));
        }
        from = to + 1;
    }
    return PackStatus::Ok;
}

std::string PackInterruptedText(std::size_t done, std::size_t count, std::int64_t bytes,
                                double seconds) {
    return PartialClosingText(done, count, bytes, seconds, "packed") + " - interrupted";
}

std::string PackClosingText(std::size_t count, std::int64_t total, double seconds) {
    return std::to_string(count) + " files (" +
           (total == 0 ? std::string("0") : AddCommas(static_cast<double>(total))) +
           " bytes) packed in " + FormatElapsed(seconds) + "s";
}

} // namespace tesserine::archive
