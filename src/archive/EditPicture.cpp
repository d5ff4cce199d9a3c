// A picture made into the texture entry it is named after, in that texture's own format.
#include "archive/Edit.h"

#include "archive/Names.h"
#include "archive/PackNames.h"
#include "formats/TextureEncode.h"
#include "platform/File.h"

namespace tesserine::archive {

void ArchiveEdit::AddPicture(const std::filesystem::path& png, std::string_view folder) {
    if (failed_.status != EditStatus::Ok) {
        return;
    }
    const std::string shownFile = packnames::Utf8Of(png);
    std::string name;
    constexpr std::string_view kSuffix = ".png";
    if (!packnames::Cp1252FromPathPart(png.filename(), name) || name.size() <= kSuffix.size() ||
        WindowsNameKey(name.substr(name.size() - kSuffix.size())) != WindowsNameKey(kSuffix)) {
        RefuseFile(EditStatus::NotAPicture, PackStatus::Ok, shownFile);
        return;
    }
    name.resize(name.size() - kSuffix.size());
    const std::string wanted = folder.empty() ? name : std::string(folder) + "/" + name;
    const auto found = Find(wanted);
    if (found.size() != 1) {
        Refuse(found.empty() ? EditStatus::NoSuchEntry : EditStatus::Ambiguous,
               Utf8FromCp1252(wanted));
        return;
    }
    ReplaceWithPictureAt(found[0], png);
}

void ArchiveEdit::ReplaceWithPictureAt(std::size_t index, const std::filesystem::path& png) {
    if (index >= entries_.size() || failed_.status != EditStatus::Ok) {
        return;
    }
    const std::string shownFile = packnames::Utf8Of(png);
    std::vector<std::uint8_t> texture, picture;
    std::int64_t size = 0;
    Held held;
    const bool taken = TakeFile(png, size, held);
    const ReadOnlyFile reopened = taken && !held ? ReadOnlyFile::Open(png) : ReadOnlyFile();
    const ReadOnlyFile& file = held ? *held : reopened;
    if (!file.IsOpen()) {
        RefuseFile(EditStatus::SourceUnreadable, PackStatus::Ok, shownFile);
        return;
    }
    picture.resize(static_cast<std::size_t>(size));
    if (file.ReadAt(0, picture.data(), picture.size()) != picture.size()) {
        RefuseFile(EditStatus::SourceUnreadable, PackStatus::Ok, shownFile);
        return;
    }
    if (!ReadEntry(index, texture)) {
        Refuse(EditStatus::ReadFailed, {});
        return;
    }
    formats::EncodeResult encoded = formats::EncodePngLike(texture, picture);
    if (!encoded.ok) {
        RefuseFile(EditStatus::PictureRefused, PackStatus::Ok, shownFile);
        failed_.subject = Utf8FromCp1252(ShownName(entries_[index]));
        failed_.detail = encoded.reason;
        return;
    }
    ReplaceWith(index, std::move(encoded.data));
}

} // namespace tesserine::archive
