// "info": what each named entry holds, told by its bytes.
#include "cli/Cli.h"

#include "archive/ArchiveSession.h"
#include "cli/Console.h"
#include "cli/EntryLookup.h"
#include "cli/Json.h"
#include "cli/Messages.h"
#include "formats/Content.h"

namespace tesserine::cli {
namespace {

// Every kind gets the common fields; a texture or a text adds its own, so a script has to look at
// kind before it reads them. The description is added last to keep it at the end, since
// ordered_json keeps insertion order.
nlohmann::ordered_json JsonOf(const archive::LGPEntry& row, const formats::ContentKind& kind) {
    nlohmann::ordered_json item = {{"name", ShowName(row.Name)},
                                   {"folder", ShowName(row.Folder)},
                                   {"index", row.TableIndex},
                                   {"size", kind.size},
                                   {"kind", formats::KindName(kind.kind)}};
    if (kind.kind == formats::ContentKind::Texture) {
        const formats::TextureInfo& t = kind.texture;
        item["width"] = t.width;
        item["height"] = t.height;
        item["bits"] = 8 * t.bytesPerPixel;
        // Only an indexed texture reports its palette count; the others give 0 whatever the
        // palettes field holds.
        item["palettes"] = t.indexed ? t.palettes : 0;
        item["colourKey"] = t.colourKey || t.keyArray;
        item["version"] = t.version;
        item["problem"] = kind.problem.empty() ? nlohmann::ordered_json(nullptr)
                                               : nlohmann::ordered_json(kind.problem);
    } else if (kind.kind == formats::ContentKind::Text) {
        item["lines"] = kind.lines;
    }
    item["description"] = formats::Describe(kind);
    return item;
}

} // namespace

// Opens the archive once for its rows, then reads and classifies the entries name by name. A name
// or an entry that fails is reported and the rest still goes on, with kExitFailed kept to the end.
// An entry that two names match appears twice.
int InfoCommand(const Argument& archivePath, const std::vector<Argument>& names, bool json) {
    const std::string shownArchive = ShowPath(archivePath.path);
    archive::ArchiveSession session;
    const archive::Status opened = session.Open(archivePath.path);
    if (opened != archive::Status::Ok) {
        Fail(ArchiveFailure(archivePath.path, opened));
        return kExitFailed;
    }
    const auto& rows = session.Rows();
    int exit = kExitOk;
    Output out;
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    std::vector<std::uint8_t> bytes;
    for (const Argument& name : names) {
        const std::vector<std::size_t> found = RowsNamed(rows, name);
        if (found.empty()) {
            Fail(shownArchive + ": " + Quoted(ShowPath(name.path)) + ": no such entry");
            exit = kExitFailed;
        }
        for (std::size_t i : found) {
            const archive::LGPEntry& row = rows[i];
            const archive::Status status = archive::ReadEntry(archivePath.path, row, bytes);
            if (status != archive::Status::Ok) {
                // Sends the lines written so far ahead of the error, so that both appear in order
                // on one terminal.
                out.Flush();
                Fail(shownArchive + ": " +
                     archive::StatusLine(status, Quoted(ShowName(archive::ShownName(row)))));
                exit = kExitFailed;
                continue;
            }
            const formats::ContentKind kind = formats::KindOf(bytes);
            if (json) {
                items.push_back(JsonOf(row, kind));
            } else {
                out.Write(ShowName(archive::ShownName(row)) + ": " + formats::Describe(kind) +
                          "\n");
            }
        }
    }
    if (json) {
        // Written even after failures, with the failed entries left out; when none could be read,
        // entries is an empty array. WriteJson has its own Output, and out has received nothing in
        // this mode.
        WriteJson({{"archive", shownArchive}, {"entries", std::move(items)}});
    }
    return exit;
}

} // namespace tesserine::cli
