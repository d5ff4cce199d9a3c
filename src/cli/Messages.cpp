/*
 * Makes the one-line message for an archive that failed, and for OpenFailed adds the reason by
 * trying the path again, since the status alone does not carry it.
 */
#include "cli/Messages.h"

#include "cli/Console.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace tesserine::cli {
namespace {

// Asks the system again why `path` does not open for reading.
std::string OpenReason(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec) {
        return SystemReason(ec);
    }
    // Asked before fopen, which on Linux opens a directory for reading without an error.
    if (fs::is_directory(status)) {
        return SystemReason(std::make_error_code(std::errc::is_a_directory));
    }
    errno = 0;
#ifdef _WIN32
    std::FILE* file = ::_wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    // Saved before fclose, which may change errno.
    const int error = errno;
    if (file != nullptr) {
        std::fclose(file);
        // The file opens now, so there is no reason to give.
        return {};
    }
    return error != 0 ? SystemReason(std::error_code(error, std::generic_category())) : "";
}

} // namespace

std::string ArchiveFailure(const std::filesystem::path& archive, archive::Status status) {
    std::string line = ShowPath(archive) + ": " + archive::StatusLine(status);
    if (status == archive::Status::OpenFailed) {
        if (const std::string reason = OpenReason(archive); !reason.empty()) {
            line += ": " + reason;
        }
    }
    return line;
}

} // namespace tesserine::cli
