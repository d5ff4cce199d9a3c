#include "cli/Json.h"

#include "cli/Console.h"

namespace tesserine::cli {

void WriteJson(const nlohmann::ordered_json& document) {
    Output out;
    out.Write(document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    out.Write("\n");
}

void FailArchive(const Argument& archive, archive::Status status) {
    Fail(ShowPath(archive.path) + ": " + archive::StatusLine(status));
}

} // namespace tesserine::cli
