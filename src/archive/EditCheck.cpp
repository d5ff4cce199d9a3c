// An edited archive is laid out by pack's rules, so it passes pack's own read-back: the
// head byte for byte, the terminator, the block lengths, and the names, places and folders
// a listing would find.
#include "archive/EditCheck.h"

namespace tesserine::archive::editcheck {

bool Passes(const std::filesystem::path& written, const packplan::Plan& plan) {
    return packplan::CheckWritten(written, plan);
}

} // namespace tesserine::archive::editcheck
