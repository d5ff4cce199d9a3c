// Under Wine, creating a file of a new name reads its whole folder to look for the name in
// another letter case, so a run of n files costs n^2. Through the \\?\unix\ form of the
// folder Wine looks names up exactly; this class lists each folder once instead and keeps
// Windows' name rules and letter case itself.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tesserine::detail {

// True under Wine, unless TESSERINE_ORDINARY_PATHS is set.
bool RunsUnderWine();

class WineFolder {
public:
    // The run's folder at `fullPath` (a full Windows path); null when not under Wine or
    // when Wine gives no host path for it.
    static std::unique_ptr<WineFolder> Open(const std::wstring& fullPath);

    // The \\?\unix\ form of the folder at `fullPath`, ending with a backslash; empty when
    // Wine gives no host path for it.
    static std::wstring HostForm(const std::wstring& fullPath);

    struct Place {
        std::wstring path;      // the file's \\?\unix\ path, under the name already there
        std::size_t folder = 0; // the listing of its folder, for Added()
        DWORD attributes = INVALID_FILE_ATTRIBUTES; // of what has the name now, if anything
        bool nameRefused = false; // Resolve failed on a part that is no name Windows allows
    };
    // The \\?\unix\ form of the run's folder, ending with a backslash.
    const std::wstring& RootPath() const { return root_; }

    // Called for each folder on the way once it exists, with the path of the folder above
    // (ending with a backslash) and its name there; false with `error` stops the walk.
    using Enter = std::function<bool(const std::wstring& parent, const std::wstring& name,
                                     bool made, std::string& error)>;
    // Where `relative` goes, making the folders on the way; false with `error` when a part
    // is no name Windows allows, or a folder on the way is a link or no folder.
    bool Resolve(const std::filesystem::path& relative, Place& place, std::string& error,
                 const Enter& enter);
    // Records a file made at `place` by this run.
    void Added(const Place& place);

private:
    struct Entry {
        std::wstring name;
        DWORD attributes;
    };
    using Names = std::unordered_map<std::wstring, Entry>; // by the name's folded form
    std::size_t Listing(const std::wstring& folder, bool empty);

    std::wstring root_; // \\?\unix\ form, ending with a backslash
    std::vector<Names> folders_;
    std::unordered_map<std::wstring, std::size_t> listed_; // folder path to its listing
};

} // namespace tesserine::detail
