// The file layer: read-only files, read-only mapped views and whole-file writes, plus the
// conversions between 8-bit ANSI texts and paths. Wide-character APIs on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tesserine {

// A file opened for reading only. Move-only; closed by its destructor.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // A closed file when `path` cannot be opened for reading or is a folder.
    static ReadOnlyFile Open(const std::filesystem::path& path);

    bool IsOpen() const;
    // Open on a file of data, not a device, pipe or the like (Open takes no other on POSIX
    // systems).
    bool IsRegularFile() const;
    // Length in bytes, or -1 when it cannot be taken.
    std::int64_t Size() const;
    // Reads up to `size` bytes at `offset`; returns how many it got (fewer at the end of the
    // file or on an error, 0 for a negative offset).
    std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t size) const;
    // The same in one call of the system: fewer bytes than asked for mean the end of the
    // file, or a read that stopped short (ReadAt then gets the rest).
    std::size_t ReadUpTo(std::int64_t offset, void* buffer, std::size_t size) const;
    void Close();

#ifdef _WIN32
    void* NativeHandle() const {
        return handle_;
    }
#else
    int NativeHandle() const {
        return fd_;
    }
#endif

private:
    friend class InputFolder;
#ifdef _WIN32
    void* handle_ = nullptr; // HANDLE; null when closed
#else
    int fd_ = -1;
#endif
};

#ifdef _WIN32
// The length of the file of data at `path`, as the file system tells it without opening
// the file (a look that costs Wine's server nothing, where an open costs it round trips);
// -1 for anything else (a folder, a link, a device) or when it cannot tell.
std::int64_t PlainFileSize(const std::filesystem::path& path);
#endif

// A read-only view of a whole file mapped into memory. Move-only.
class MappedView {
public:
    MappedView() = default;
    ~MappedView();
    MappedView(MappedView&& other) noexcept;
    MappedView& operator=(MappedView&& other) noexcept;
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    // Maps `size` bytes of `file` from its start. An empty file gives a valid empty view;
    // a failure gives an invalid one.
    static MappedView Map(const ReadOnlyFile& file, std::int64_t size);

    bool IsValid() const { return valid_; }
    const unsigned char* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    // Drops the pages of [offset, offset + size) from the process's resident memory; they
    // are read in again when touched. Keeps a long pass over a big file from holding it all.
    void ReleaseResident(std::size_t offset, std::size_t size) const;
    void Reset();

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool valid_ = false;
#ifdef _WIN32
    void* mapping_ = nullptr; // HANDLE of the file mapping
#endif
};

namespace detail {
struct OutputFolderState; // the platform's record of one run's folder
struct HeldFolder;        // Windows: one folder of it, held open and checked
} // namespace detail

// A file being written: the bytes go to a new temporary file beside the target (on Linux
// one without a name where the file system allows), which takes the target's name only on
// Commit(). Until then the target stays as it was; a file
// that is never committed is removed. A link of the target's name is replaced, never
// followed; a folder, device or FIFO of that name is refused. Move-only.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Check IsOpen() afterwards; ErrorText() then says why not.
    static OutputFile Create(const std::filesystem::path& target);

    bool IsOpen() const;
    bool Write(const void* data, std::size_t size);
    enum class CopyResult { Ok, ReadShort, WriteFailed };
    // Appends `size` bytes of `source` at `offset`, inside the kernel where it can.
    CopyResult CopyFrom(const ReadOnlyFile& source, std::int64_t offset, std::size_t size);
    // Closes the file and renames it over the target; false (and the target untouched)
    // when anything of the write failed.
    bool Commit();
    // The system's reason for the last failure, as UTF-8 ("No space left on device").
    const std::string& ErrorText() const { return error_; }
    // The temporary file the bytes go to until Commit(), for a check that reads it back
    // first; empty when none is open.
    std::filesystem::path TemporaryPath() const;
    // True when OutputFolder::Create refused it because a folder on the way is a link.
    bool ThroughLink() const { return throughLink_; }
    // True when Commit() failed because another program holds the target open (Windows).
    bool TargetInUse() const { return targetInUse_; }
    // True when it was refused for its name: one Windows allows no file of (a device name,
    // b?c.p) or the short name of another file or folder.
    bool NameRefused() const { return nameRefused_; }
    // True when OutputFolder::Create was asked to keep an existing file and found one.
    bool Existed() const { return existed_; }

private:
    friend class OutputFolder;
    void Begin(); // starts the temporary file for target_ once its folder is known
    CopyResult CopyThroughBuffer(const ReadOnlyFile& source, std::int64_t offset, std::size_t size);
    void Fail(std::string reason);
    void Discard();
    bool CommitUnnamed();                               // Linux: links the file made without a name
    std::shared_ptr<detail::OutputFolderState> folder_; // set when made by an OutputFolder
    std::string error_;
    // The copy's buffer, kept for the next copy: a fresh one costs a fault per page.
    std::unique_ptr<char[]> buffer_;
    std::size_t bufferSize_ = 0;
    bool throughLink_ = false; // refused: a folder on the way is a link
    bool targetInUse_ = false;
    bool nameRefused_ = false;
    bool existed_ = false;
    // What the platform holds of the temporary file; empty when not open.
    struct Native {
        std::uint64_t temporary = 0; // its number among the open temporary files
#ifdef _WIN32
        void* handle = nullptr; // HANDLE of the temporary file
        std::wstring temp;      // full paths (under Wine in the \\?\unix\ form)
        std::wstring target;
        const detail::HeldFolder* folder = nullptr; // the folder of both, owned by folder_
        std::size_t names = 0; // the folder in folder_'s listing that the commit adds a name to
#else
        int fd = -1;         // the temporary file
        int dirFd = -1;      // the folder of both names
        bool ownsDir = true; // false when dirFd is the run's folder itself, held by folder_
        std::string temp;    // its name; empty for a file made without one
        std::string target;
        int route = 0; // how it takes its name (OutputFile_posix.cpp)
#endif
    } native_;
};

// The folder that one run writes into, taken once at the start of the run. Files go in
// through Create(), which makes the subfolders a relative path needs and never goes
// through a link. Under Wine the folder is listed here once, and files go in through its
// host form with the names Windows would use, letter case matched as Windows matches it.
// Move-only.
class OutputFolder {
public:
    explicit OutputFolder(std::filesystem::path folder);
    OutputFolder(OutputFolder&&) noexcept = default;
    OutputFolder& operator=(OutputFolder&&) noexcept = default;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::filesystem::path& Path() const { return folder_; }
    // True when names that differ only in letter case name one file here.
    bool IgnoresCase() const { return ignoresCase_; }
    // True when files may be started through Create() on one thread while files made
    // before are committed on another, and a commit still never puts a file into a
    // subfolder that has been moved away since the file was started.
    bool StartsFilesAlongside() const;
    // A new output file at `relative` ("a/b/name": parts of one folder each). Not open when
    // a part on the way is a link or no folder, or the file cannot be started; ErrorText()
    // of the result says why. With `keepExisting`, not open either when something other
    // than a folder has the name already (Existed()).
    OutputFile Create(const std::filesystem::path& relative, bool keepExisting = false);
    // Where StartsFilesAlongside(): starts a file without a name in the folder of
    // `relative`, which the run must have entered before, for a later Create() there to
    // take; a thread that would wait for one that creates files does this meanwhile. False
    // when none was started (not here, too many waiting, a folder not entered).
    bool StartSpare(const std::filesystem::path& relative);

private:
#ifdef _WIN32
    OutputFile CreateIn(const std::filesystem::path& relative, bool keepExisting,
                        const detail::HeldFolder*& in);
#endif
    std::filesystem::path folder_;
    bool ignoresCase_ = false;
    std::shared_ptr<detail::OutputFolderState> state_;
};

// Creates `path` or replaces the file there through an OutputFile, with `size` bytes in
// one write. Returns false when the file cannot be created or written.
bool WriteWholeFile(const std::filesystem::path& path, const void* data, std::size_t size);

// The system's text for an error number (errno on POSIX, GetLastError's on Windows): one
// line of UTF-8 without the closing full stop, as messages append it ("... : Access is denied").
std::string SystemErrorText(int error);

#ifdef _WIN32
// The same text as the system writes it, full stop included, for message boxes.
std::wstring SystemErrorWide(unsigned long error);
#endif

} // namespace tesserine
