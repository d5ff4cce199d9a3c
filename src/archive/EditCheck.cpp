// The table, the lookup table and the paths section are compared byte for byte with the
// plan that made them, so that the listing of the written archive is the planned one
// without a second pass over the block headers; the archive check's pass gives the lengths.
// Its checks of the names find warnings only and are left out: the plan's names follow
// pack's rules, and the table that holds them is the planned one.
#include "archive/EditCheck.h"

#include "archive/ArchiveReader.h"
#include "archive/Layout.h"
#include "archive/Verify.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace tesserine::archive::editcheck {

bool Passes(const std::filesystem::path& written, const packplan::Plan& plan) {
    const ArchiveReader archive(written);
    if (!archive.IsOpen() || archive.Length() != plan.archiveSize) {
        return false;
    }
    std::string head(plan.head.size(), '\0');
    if (archive.ReadAt(0, head.data(), head.size()) != head.size() || head != plan.head) {
        return false;
    }
    std::array<char, layout::kTerminator.size()> closing{};
    const std::int64_t mark = plan.archiveSize - std::int64_t(closing.size());
    if (archive.ReadAt(mark, closing.data(), closing.size()) != closing.size() ||
        !std::equal(closing.begin(), closing.end(), layout::kTerminator.begin())) {
        return false;
    }
    std::vector<std::int64_t> lengths;
    const VerifyResult verified = VerifyArchive(archive, &lengths, false);
    if (verified.status != Status::Ok || verified.errors != 0 ||
        lengths.size() != plan.items.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (lengths[i] != plan.items[i].size) {
            return false;
        }
    }
    return true;
}

} // namespace tesserine::archive::editcheck
