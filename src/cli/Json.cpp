/*
 * Sends JSON documents to stdout and archive failures to Fail; choosing the exit status is left to
 * the callers.
 */
#include "cli/Json.h"

#include "cli/Console.h"
#include "cli/Messages.h"

namespace tesserine::cli {

void WriteJson(const nlohmann::ordered_json& document) {
    Output out;
    out.Write(document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    out.Write("\n");
}

void FailArchive(const Argument& archive, archive::Status status) {
    Fail(ArchiveFailure(archive.path, status));
}

} // namespace tesserine::cli
