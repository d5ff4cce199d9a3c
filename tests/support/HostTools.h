// Links and mounted file systems as a user's set-up has them, made from tests on every
// platform: under Wine, where the Windows calls for them are missing, by the host's tools.
#pragma once

#include "TempFolder.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace tesserine::testkit {

// Makes `link` a symbolic link to `target` (a file or a folder). An error where links
// cannot be made here.
std::error_code MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link);

// Under Wine: sends SIGINT to the host's processes whose command line holds `marker` (letters,
// digits and "-" only), which Wine hands to a console program as Ctrl+C, as a terminal's
// Ctrl+C does. An error elsewhere.
std::error_code CtrlCOnHost(const std::string& marker);

// Removes the link at `link` itself, never what it points to.
std::error_code RemoveLink(const std::filesystem::path& link);

// Swaps the entries at `a` and `b` in one atomic step (renameat2 with RENAME_EXCHANGE), as
// an attacker swaps a folder of a run's output for a link; under Wine through the host's
// perl. `probe` names an entry inside `a` that is gone from there once the swap took.
std::error_code ExchangePaths(const std::filesystem::path& a, const std::filesystem::path& b,
                              const std::filesystem::path& probe);

// A fresh folder with a file system of `type` mounted on it for the object's life, where
// this process may mount one (as root, natively or under Wine).
class MountedFolder {
public:
    MountedFolder(const char* type, const char* options);
    ~MountedFolder();
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; } // why not
    const std::filesystem::path& Path() const { return dir_.Path(); }

private:
    TempFolder dir_;
    bool mounted_ = false;
    std::string reason_;
};

} // namespace tesserine::testkit
