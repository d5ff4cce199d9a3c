/*
 * Checks a folder and creates it when missing, returning an error text or an empty string.
 */
#include "cli/Folder.h"

#include "cli/Console.h"

#include <system_error>

namespace tesserine::cli {

std::string PrepareFolder(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (fs::is_directory(status)) {
        return {};
    }
    if (fs::exists(status)) {
        return ShowPath(folder) + ": is not a folder";
    }
    // A false result alone is no failure: create_directories also returns false when the folder
    // already exists.
    if (!fs::create_directories(folder, ec) && ec) {
        return ShowPath(folder) + ": cannot create the folder: " + SystemReason(ec);
    }
    return {};
}

} // namespace tesserine::cli
