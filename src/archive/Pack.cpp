// Packing: the plan, then one forward write of the archive through an output file that
// takes the target's name only once the whole archive is written and checked.
#include "archive/Pack.h"

#include "archive/Archive.h"
#include "archive/Layout.h"
#include "archive/PackPlan.h"
#include "archive/Verify.h"
#include "platform/File.h"

#include <array>
#include <chrono>
#include <system_error>

namespace tesserine::archive {
namespace {

namespace fs = std::filesystem;
using packplan::Item;
using packplan::Plan;

struct StatusEntry {
    PackStatus status;
    const char* text;
};

constexpr std::array<StatusEntry, 19> kStatusTexts = {{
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
}};

// One pass over the items: the target may not be any of them, hard links included.
bool TargetIsInput(const fs::path& target, const std::vector<Item>& items) {
    std::error_code ec;
    if (!fs::exists(target, ec)) {
        return false;
    }
    for (const auto& item : items) {
        if (fs::equivalent(item.source, target, ec)) {
            return true;
        }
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

PackResult Write(const InputFolder& input, const Plan& plan, const fs::path& target,
                 const PackCallbacks& callbacks) {
    OutputFile out = OutputFile::Create(target);
    if (!out.IsOpen() || !out.Write(plan.head.data(), plan.head.size())) {
        return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
    }
    std::array<char, layout::kBlockHeaderSize> blockHeader;
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const Item& item = plan.items[i];
        if (callbacks.beforeEntry) {
            callbacks.beforeEntry(i, plan.items.size(), item.relative);
        }
        ReadOnlyFile file = input.Open(item.file);
        if (!file.IsOpen() || file.Size() != item.size) {
            return Failed(PackStatus::ReadFailed, item.relative);
        }
        blockHeader.fill('\0');
        item.name.copy(blockHeader.data(), item.name.size());
        const auto length = static_cast<std::uint32_t>(item.size);
        for (int b = 0; b < 4; ++b) {
            blockHeader[layout::kNameSize + b] = static_cast<char>(length >> (8 * b));
        }
        if (!out.Write(blockHeader.data(), blockHeader.size())) {
            return Failed(PackStatus::WriteFailed, {}, out.ErrorText());
        }
        switch (out.CopyFrom(file, 0, static_cast<std::size_t>(item.size))) {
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
        bytes += item.size;
        if (callbacks.afterEntry) {
            callbacks.afterEntry(i + 1, bytes);
        }
    }
    if (!out.Write(layout::kTerminator.data(), layout::kTerminator.size())) {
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
    if (result.status == PackStatus::Ok && TargetIsInput(archive, plan.items)) {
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
