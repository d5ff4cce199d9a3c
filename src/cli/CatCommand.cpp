// "cat": one entry's bytes, or a texture's first palette as PNG, to standard output.
#include "cli/Cli.h"

#include "archive/ArchiveSession.h"
#include "cli/Console.h"
#include "cli/EntryLookup.h"
#include "cli/Messages.h"
#include "formats/Png.h"

namespace tesserine::cli {
namespace {

// The one row `name` stands for; a message and -1 when it names none or several.
long OneRow(const std::vector<archive::LGPEntry>& rows, const Argument& name,
            const std::string& shownArchive) {
    const std::vector<std::size_t> found = RowsNamed(rows, name);
    if (found.size() == 1) {
        return static_cast<long>(found.front());
    }
    const std::string shown = Quoted(ShowPath(name.path));
    if (found.empty()) {
        Fail(shownArchive + ": " + shown + ": no such entry");
        return -1;
    }
    std::string which;
    for (std::size_t i : found) {
        which += (which.empty() ? "" : ", ") + Quoted(ShowName(archive::ShownName(rows[i])));
    }
    Fail(shownArchive + ": " + shown + " names " + std::to_string(found.size()) + " entries (" +
         which + "); give one with its folder");
    return -1;
}

} // namespace

int CatCommand(const Argument& archivePath, const Argument& name, bool png, bool force) {
    const std::string shownArchive = ShowPath(archivePath.path);
    if (OutputIsTerminal() && !force) {
        Fail("standard output is a terminal: redirect it to a file or a pipe, or give --force");
        return kExitFailed;
    }
    archive::ArchiveSession session;
    const archive::Status opened = session.Open(archivePath.path);
    if (opened != archive::Status::Ok) {
        Fail(ArchiveFailure(archivePath.path, opened));
        return kExitFailed;
    }
    const long index = OneRow(session.Rows(), name, shownArchive);
    if (index < 0) {
        return kExitFailed;
    }
    const archive::LGPEntry& row = session.Rows()[static_cast<std::size_t>(index)];
    const std::string shownName = Quoted(ShowName(archive::ShownName(row)));

    std::string reason;
    bool writeFailed = false;
    const auto sink = [&](const void* data, std::size_t size) {
        writeFailed = !WriteOutputBytes(data, size, reason);
        return !writeFailed;
    };
    archive::Status status = archive::Status::Ok;
    if (png) {
        std::vector<std::uint8_t> bytes;
        status = archive::ReadEntry(archivePath.path, row, bytes);
        if (status == archive::Status::Ok) {
            const formats::DecodeResult decoded = formats::DecodeTexture(bytes);
            if (!decoded.ok) {
                Fail(shownArchive + ": " + shownName + ": " + decoded.reason);
                return kExitFailed;
            }
            if (!formats::WritePng(decoded.image, sink) && !writeFailed) {
                Fail(shownArchive + ": " + shownName + ": the PNG could not be made");
                return kExitFailed;
            }
        }
    } else {
        status = archive::StreamEntry(archivePath.path, row, sink);
    }
    if (writeFailed) {
        Fail("cannot write to standard output: " + ShowText(reason));
        return kExitFailed;
    }
    if (status != archive::Status::Ok) {
        Fail(shownArchive + ": " + archive::StatusLine(status, shownName));
        return kExitFailed;
    }
    return kExitOk;
}

} // namespace tesserine::cli
