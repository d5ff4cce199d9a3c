// Windows: the folders of one run, each opened once, checked to lie where the run put it and
// held until the run ends, so that a folder swapped for a link is noticed before a byte goes
// through it. Windows itself moves none of them while they are held; under Wine a host
// process still may, and the final paths of the files show it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace tesserine::detail {

// The final path of an open file or folder (on Windows where it lies now; under Wine where
// it lay when it was opened or last renamed); empty when the system gives none.
std::wstring FinalPath(HANDLE handle);

// True when `final` is the entry `name` of the folder whose final path is `folder`, letter
// case of the name aside.
bool LiesIn(const std::wstring& final, const std::wstring& folder, std::wstring_view name);

// Marks an open file or empty folder to be removed once its last handle closes: that file
// itself, wherever a swapped folder has put it.
bool RemoveByHandle(HANDLE handle);

// A folder of the run, held open, with the final path it had when it was entered.
struct HeldFolder {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring final;
    std::wstring path; // as the run names it, ending with a backslash
};

class CheckedFolders {
public:
    using Folder = HeldFolder;

    CheckedFolders() = default;
    ~CheckedFolders();
    CheckedFolders(const CheckedFolders&) = delete;
    CheckedFolders& operator=(const CheckedFolders&) = delete;

    // The run's own folder at `path` (ending with a backslash); null with `error` when it
    // cannot be opened.
    const Folder* Root(const std::wstring& path, std::string& error);
    // The folder `name` of the folder at `parent` (ending with a backslash, entered before),
    // held from now on; null with `error` when it is a link or lies anywhere else. A folder
    // that this run `made` and that lies elsewhere is removed again.
    const Folder* Enter(const std::wstring& parent, const std::wstring& name, bool made,
                        std::string& error);
    // True when the path of `folder` no longer leads to it: a folder on the way has been
    // swapped since, which makes later calls fail for want of a file or folder.
    static bool Moved(const Folder& folder);
    // A folder entered before, by its path ending with a backslash; null when none.
    const Folder* Find(const std::wstring& path) const;

private:
    std::unordered_map<std::wstring, Folder> folders_;
};

} // namespace tesserine::detail
