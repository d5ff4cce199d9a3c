// Placeholder of the safe output file: gathers the bytes and writes them whole on Commit.
#include "platform/File.h"

#include <utility>

namespace tesserine {

OutputFile::~OutputFile() = default;

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)), pending_(std::move(other.pending_)),
      error_(std::move(other.error_)), open_(std::exchange(other.open_, false)),
      throughLink_(other.throughLink_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        target_ = std::move(other.target_);
        pending_ = std::move(other.pending_);
        error_ = std::move(other.error_);
        open_ = std::exchange(other.open_, false);
        throughLink_ = other.throughLink_;
    }
    return *this;
}

OutputFile OutputFile::Create(const std::filesystem::path& target) {
    OutputFile file;
    file.target_ = target;
    file.open_ = true;
    return file;
}

bool OutputFile::IsOpen() const {
    return open_;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (!open_) {
        return false;
    }
    pending_.append(static_cast<const char*>(data), size);
    return true;
}

OutputFile::CopyResult OutputFile::CopyFrom(const ReadOnlyFile& source, std::int64_t offset,
                                            std::size_t size) {
    if (!open_) {
        return CopyResult::WriteFailed;
    }
    const std::size_t at = pending_.size();
    pending_.resize(at + size);
    if (source.ReadAt(offset, pending_.data() + at, size) != size) {
        pending_.resize(at);
        return CopyResult::ReadShort;
    }
    return CopyResult::Ok;
}

OutputFolder::OutputFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
#ifdef _WIN32
    ignoresCase_ = true;
#endif
}

OutputFile OutputFolder::Create(const std::filesystem::path& relative) {
    std::error_code ec;
    std::filesystem::path at = folder_;
    for (auto it = relative.begin(); it != relative.end(); ++it) {
        if (std::next(it) == relative.end()) {
            break;
        }
        at /= *it;
        auto status = std::filesystem::symlink_status(at, ec);
        if (std::filesystem::is_symlink(status)) {
            OutputFile refused;
            refused.error_ = "a folder on the way is a link";
            refused.throughLink_ = true;
            return refused;
        }
        if (!std::filesystem::exists(status) && !std::filesystem::create_directory(at, ec)) {
            OutputFile refused;
            refused.error_ = "the folder cannot be created";
            return refused;
        }
        if (!std::filesystem::is_directory(at, ec)) {
            OutputFile refused;
            refused.error_ = "not a folder";
            return refused;
        }
    }
    return OutputFile::Create(folder_ / relative);
}

bool OutputFile::Commit() {
    if (!open_) {
        return false;
    }
    open_ = false;
    if (!WriteWholeFile(target_, pending_.data(), pending_.size())) {
        error_ = "cannot be written";
        return false;
    }
    return true;
}

} // namespace tesserine
