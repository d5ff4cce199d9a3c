// "pack": an archive from a folder; "list --names": the Names in table order, which is
// what "pack --order" reads.
#include "cli/Cli.h"

#include "archive/Archive.h"
#include "archive/Names.h"
#include "archive/Pack.h"
#include "cli/Console.h"
#include "cli/Messages.h"
#include "cli/Progress.h"
#include "platform/Interrupt.h"

#include <atomic>
#include <chrono>
#include <optional>

namespace tesserine::cli {
namespace {

using archive::PackStatus;

// A path inside the folder as the core gives it: UTF-8, "/" between parts.
std::filesystem::path FromUtf8(const std::string& utf8) {
    // A path built from a plain char string would be read in the system's narrow encoding on
    // Windows; going through u8string makes it UTF-8 everywhere. make_preferred then turns "/"
    // into the system's own separator.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).make_preferred();
}

std::string ShowUtf8(const std::string& utf8) {
    return ShowPath(FromUtf8(utf8));
}

// A line of the order list as messages show it: cut when it is long, as a line of a file
// that is no order list may be.
std::string OrderLine(const std::string& line) {
    // In bytes, not characters. A line of exactly 60 bytes is still shown whole.
    constexpr std::size_t kMost = 60;
    if (line.size() <= kMost) {
        return ShowUtf8(line);
    }
    // line[cut] exists, since the line is longer than kMost. With a two-byte character at bytes 59
    // and 60, line[60] is a continuation byte, so cut drops to 59 and the character is left out
    // whole.
    std::size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
        --cut; // not inside a UTF-8 character
    }
    return ShowText(line.substr(0, cut)) + "... (" + std::to_string(line.size()) + " bytes)";
}

// Builds "what: status (other): detail", where the last two parts appear only when the result
// carries them. The choice below decides which path or line the message blames.
std::string PackFailure(const archive::PackResult& r, const Argument& folder,
                        const Argument& archivePath) {
    const bool aboutFolder = r.status == PackStatus::FolderMissing ||
                             r.status == PackStatus::FolderUnreadable ||
                             r.status == PackStatus::TooManyEntries;
    std::string text;
    // Has to come before the general subject case: here the subject is a line of the order list,
    // not a path to be joined to the folder.
    if (r.status == PackStatus::OrderTwice) {
        text = "order list: ";
        text += OrderLine(r.subject) + ": ";
    } else if (!r.subject.empty()) {
        text = ShowPath(folder.path / FromUtf8(r.subject)) + ": ";
    } else if (aboutFolder) {
        text = ShowPath(folder.path) + ": ";
    } else {
        text = ShowPath(archivePath.path) + ": ";
    }
    text += archive::PackStatusText(r.status);
    if (!r.other.empty()) {
        text += " (";
        text += ShowUtf8(r.other) + ")";
    }
    if (!r.detail.empty()) {
        text += ": " + r.detail;
    }
    return text;
}

} // namespace

int PackCommand(const Argument& folder, const Argument& archivePath, const Argument* order,
                bool allowCaseTwins) {
    archive::PackOptions options;
    options.allowCaseTwins = allowCaseTwins;
    // The list is read before packing starts, so an unreadable one ends the command before
    // PackArchive is called.
    if (order != nullptr) {
        options.useOrder = true;
        if (archive::ReadOrderList(order->path, options.order) != PackStatus::Ok) {
            Fail(ShowPath(order->path) + ": " +
                 archive::PackStatusText(PackStatus::OrderUnreadable));
            return kExitFailed;
        }
    }
    // Empty until the first entry, because the line needs the total and the callback is the first
    // to tell it.
    std::optional<ProgressLine> shown;
    archive::PackCallbacks callbacks;
    if (ErrorIsTerminal()) {
        callbacks.beforeEntry = [&](std::size_t index, std::size_t count,
                                    const std::string& relative) {
            if (!shown) {
                shown.emplace(count, true);
            }
            // Zero bytes done makes the rate 0, which ProgressText leaves out.
            shown->Show(index, 0, ShowUtf8(relative));
        };
    }
    // Read by an interrupt's thread.
    std::atomic<std::size_t> count{0}, done{0};
    std::atomic<std::int64_t> bytes{0};
    // The counting callback wraps the drawing one. Off a terminal shownBefore is an empty
    // function, and calling that would throw, hence the test inside.
    auto shownBefore = std::move(callbacks.beforeEntry);
    callbacks.beforeEntry = [&](std::size_t index, std::size_t total, const std::string& relative) {
        count = total;
        if (shownBefore) {
            shownBefore(index, total, relative);
        }
    };
    callbacks.afterEntry = [&](std::size_t packed, std::int64_t packedBytes) {
        done = packed;
        bytes = packedBytes;
    };
    const auto started = std::chrono::steady_clock::now();
    // Declared after the counters and the start time its function refers to, so it is destroyed
    // before them.
    InterruptGuard interrupt([&] {
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
        ErrorLine((ErrorIsTerminal() ? "\n" : "") +
                  archive::PackInterruptedText(done, count, bytes, seconds.count()));
    });
    const auto result = archive::PackArchive(folder.path, archivePath.path, options, callbacks);
    // Destroying the line blanks it, so that the messages below start on a clean row.
    shown.reset();
    // Reported whether or not the packing succeeded; these lines alone do not change the exit
    // status.
    for (const auto& line : result.leftOut) {
        Fail("order list: " + OrderLine(line) + " is not in the folder; left out");
    }
    if (result.status != PackStatus::Ok) {
        Fail(PackFailure(result, folder, archivePath));
        return kExitFailed;
    }
    Output out;
    out.Write(archive::PackClosingText(result.count, result.total, result.seconds) + "\n");
    return kExitOk;
}

// Prints one Name a line in the order ListArchive returns the entries, with no sorting or
// filtering.
int NamesCommand(const Argument& archivePath) {
    const auto listed = archive::ListArchive(archivePath.path);
    if (listed.status != archive::Status::Ok) {
        Fail(ArchiveFailure(archivePath.path, listed.status));
        return kExitFailed;
    }
    Output out;
    for (const auto& row : listed.entries) {
        out.Write(ShowName(archive::ShownName(row)) + "\n");
    }
    return kExitOk;
}

} // namespace tesserine::cli
