#include "ui/PreviewContent.h"

#include <windows.h>

#include <algorithm>

#include "formats/Content.h"
#include "formats/Texture.h"

namespace tesserine::ui {

namespace {

std::uint64_t Length(const archive::LGPEntry& row) {
    return row.Size > 0 ? static_cast<std::uint64_t>(row.Size) : 0;
}

std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    const int made = MultiByteToWideChar(1252, 0, text.data(), size, wide.data(), size);
    wide.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
    return wide;
}

// The first `limit` bytes of the entry, read no further.
archive::Status ReadHead(const archive::Path& path, const archive::LGPEntry& row, std::size_t limit,
                         std::vector<std::uint8_t>& head) {
    head.clear();
    const archive::Status status =
        archive::StreamEntry(path, row, [&](const void* data, std::size_t size) {
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            head.insert(head.end(), bytes, bytes + std::min(size, limit - head.size()));
            return head.size() < limit;
        });
    return head.size() >= limit || head.size() == Length(row) ? archive::Status::Ok : status;
}

// The picture over a grey checkerboard where it is transparent, as opaque BGRA.
void Compose(const formats::Image& image, PreviewContent& content) {
    content.width = image.width;
    content.height = image.height;
    content.bgra.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
            const unsigned board = ((x / 8 + y / 8) % 2) ? 0xCC : 0xFF;
            const unsigned alpha = image.rgba[at + 3];
            for (int c = 0; c < 3; ++c) {
                const unsigned colour = image.rgba[at + static_cast<std::size_t>(2 - c)];
                content.bgra[at + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>((colour * alpha + board * (255 - alpha)) / 255);
            }
            content.bgra[at + 3] = 255;
        }
    }
}

} // namespace

PreviewContent MakePreview(const archive::Path& path, const archive::LGPEntry& row,
                           std::uint32_t palette) {
    PreviewContent content;
    if (!row.LengthKnown) {
        return content;
    }
    std::vector<std::uint8_t> bytes;
    if (ReadHead(path, row, formats::kTexProbeBytes, bytes) != archive::Status::Ok) {
        content.kind = PreviewContent::Hex;
        content.summary = L"The entry cannot be read.";
        return content;
    }
    std::string problem;
    const formats::TextureProbe probe = formats::ProbeTextureHeader(bytes, Length(row));
    if (probe.ok) {
        if (archive::ReadEntry(path, row, bytes) == archive::Status::Ok) {
            content.palettes = formats::PictureCount(probe.info);
            content.palette = palette < content.palettes ? palette : 0;
            formats::DecodeResult decoded = formats::DecodeTexture(bytes, content.palette);
            if (decoded.ok) {
                content.kind = PreviewContent::Picture;
                content.summary = Widen(formats::TextureSummary(probe.info));
                Compose(decoded.image, content);
                content.image = std::move(decoded.image);
                return content;
            }
            content.palettes = 0;
            problem = decoded.reason;
        }
    }
    if (ReadHead(path, row, kPreviewHead, bytes) != archive::Status::Ok) {
        content.kind = PreviewContent::Hex;
        content.summary = L"The entry cannot be read.";
        return content;
    }
    content.length = Length(row);
    content.kind =
        problem.empty() && formats::ReadsAsText(bytes) ? PreviewContent::Text : PreviewContent::Hex;
    content.summary = Widen(problem);
    content.head = std::move(bytes);
    return content;
}

} // namespace tesserine::ui
