// "add", "delete" and "rename": one edit of an archive, written once, and what it changed.
#include "cli/Cli.h"

#include "archive/Edit.h"
#include "archive/Names.h"
#include "cli/Console.h"
#include "cli/NameArguments.h"
#include "cli/Progress.h"

#include <optional>
#include <system_error>

namespace tesserine::cli {
namespace {

using archive::EditStatus;

std::filesystem::path FromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).make_preferred();
}

// An argument's text in code page 1252; false when 1252 cannot hold it.
bool Cp1252Of(const Argument& argument, std::string& out) {
#ifdef _WIN32
    return archive::Cp1252FromWide(argument.path.native(), out);
#else
    return archive::Cp1252FromUtf8(argument.path.native(), out);
#endif
}

std::string EditFailure(const archive::EditResult& r, const Argument& archivePath) {
    const std::string reason = archive::EditStatusText(r);
    if (r.status == EditStatus::InUse) {
        return ShowPath(archivePath.path) + " " + reason;
    }
    std::string text =
        r.file.empty() ? ShowPath(archivePath.path) + ": " : ShowPath(FromUtf8(r.file)) + ": ";
    if (!r.subject.empty()) {
        text += Quoted(ShowText(r.subject)) + ": ";
    }
    text += reason;
    if (!r.other.empty()) {
        text += " (" + Quoted(ShowText(r.other)) + ")";
    }
    if (!r.detail.empty()) {
        text += ": " + r.detail;
    }
    return text;
}

// Refuses a text 1252 cannot hold, naming it.
bool NameOf(const Argument& argument, const Argument& archivePath, std::string& out) {
    if (Cp1252Of(argument, out)) {
        return true;
    }
    Fail(ShowPath(archivePath.path) + ": " + Quoted(ShowPath(argument.path)) + ": " +
         archive::PackStatusText(archive::PackStatus::NotInCodePage));
    return false;
}

int Apply(archive::ArchiveEdit& edit, const Argument& archivePath, bool allowCaseTwins) {
    std::optional<ProgressLine> shown;
    archive::EditCallbacks callbacks;
    if (ErrorIsTerminal()) {
        callbacks.beforeEntry = [&](std::size_t index, std::size_t count, const std::string& name) {
            if (!shown) {
                shown.emplace(count, true);
            }
            shown->Show(index, 0, ShowText(name));
        };
    }
    archive::EditOptions options;
    options.allowCaseTwins = allowCaseTwins;
    options.table = false; // the command shows no table
    const auto result = edit.Apply(options, callbacks);
    shown.reset();
    if (result.status != EditStatus::Ok) {
        Fail(EditFailure(result, archivePath));
        return kExitFailed;
    }
    Output out;
    out.Write(archive::EditClosingText(result) + "\n");
    return kExitOk;
}

int Unreadable(const archive::ArchiveEdit& edit, const Argument& archivePath) {
    Fail(EditFailure(edit.Status(), archivePath));
    return kExitFailed;
}

} // namespace

int AddCommand(const Argument& archivePath, const std::vector<Argument>& files,
               const Argument* folder, const Argument* as, const AddOptions& options) {
    if (as != nullptr && (files.size() != 1 || options.pictures)) {
        Fail(options.pictures
                 ? std::string("--as does not go with --png, whose FILE names its entry")
                 : "--as names the entry of one FILE, not of " + std::to_string(files.size()));
        return kExitUsage;
    }
    std::string under, name;
    if ((folder != nullptr && !NameOf(*folder, archivePath, under)) ||
        (as != nullptr && !NameOf(*as, archivePath, name))) {
        return kExitFailed;
    }
    std::vector<std::filesystem::path> toAdd;
    if (!options.pictures && !options.recursive) {
        toAdd.reserve(files.size());
        for (const auto& file : files) {
            toAdd.push_back(file.path);
        }
    }
    archive::ArchiveEdit edit(archivePath.path, toAdd);
    if (edit.Status().status != EditStatus::Ok) {
        return Unreadable(edit, archivePath);
    }
    for (const auto& file : files) {
        std::error_code ec;
        if (options.pictures) {
            edit.AddPicture(file.path, under);
        } else if (options.recursive && std::filesystem::is_directory(file.path, ec)) {
            edit.AddFolder(file.path, under);
        } else {
            edit.AddFile(file.path, name, under);
        }
    }
    return Apply(edit, archivePath, options.allowCaseTwins);
}

int DeleteCommand(const Argument& archivePath, const std::vector<Argument>& names) {
    archive::ArchiveEdit edit(archivePath.path);
    if (edit.Status().status != EditStatus::Ok) {
        return Unreadable(edit, archivePath);
    }
    // A name stands for its entries as everywhere else; a pattern, when no entry bears it
    // as its Name, for the entries it matches.
    for (const auto& argument : names) {
        const WantedName wanted = WantedFromArgument(argument);
        std::vector<std::size_t> picked;
        for (const auto& pattern : wanted.patterns) {
            picked = edit.Find(pattern.Text());
            if (picked.empty() && pattern.HasWildcards()) {
                for (std::size_t i = 0; i < edit.Entries().size(); ++i) {
                    if (pattern.Matches(edit.Entries()[i])) {
                        picked.push_back(i);
                    }
                }
            }
            if (!picked.empty()) {
                break;
            }
        }
        if (picked.empty()) {
            // The edit refuses it with its reason.
            edit.Delete(wanted.patterns.empty() ? std::string() : wanted.patterns.front().Text());
        }
        for (std::size_t i : picked) {
            edit.DeleteAt(i);
        }
    }
    return Apply(edit, archivePath, false);
}

int RenameCommand(const Argument& archivePath, const Argument& from, const Argument& to,
                  bool allowCaseTwins) {
    std::string name, newName;
    if (!NameOf(from, archivePath, name) || !NameOf(to, archivePath, newName)) {
        return kExitFailed;
    }
    archive::ArchiveEdit edit(archivePath.path);
    if (edit.Status().status != EditStatus::Ok) {
        return Unreadable(edit, archivePath);
    }
    edit.Rename(name, newName);
    return Apply(edit, archivePath, allowCaseTwins);
}

} // namespace tesserine::cli
