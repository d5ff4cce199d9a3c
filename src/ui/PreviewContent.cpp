#include "ui/PreviewContent.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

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

std::vector<std::wstring> TextLines(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::wstring> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            lines.push_back(Widen(line));
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '\t') {
            line += "    ";
        } else {
            line += c;
        }
    }
    if (!line.empty()) {
        lines.push_back(Widen(line));
    }
    return lines;
}

} // namespace

std::vector<std::wstring> HexLines(const std::uint8_t* data, std::size_t size,
                                   std::uint64_t offset) {
    std::vector<std::wstring> lines;
    for (std::size_t at = 0; at < size; at += 16) {
        wchar_t text[96] = {};
        int n = std::swprintf(text, 96, L"%08llX ", static_cast<unsigned long long>(offset + at));
        const std::size_t count = std::min<std::size_t>(16, size - at);
        for (std::size_t i = 0; i < 16; ++i) {
            n += i < count ? std::swprintf(text + n, 96 - n, L" %02X", data[at + i])
                           : std::swprintf(text + n, 96 - n, L"   ");
        }
        n += std::swprintf(text + n, 96 - n, L"  ");
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t c = data[at + i];
            text[n++] = c >= 0x20 && c < 0x7F ? static_cast<wchar_t>(c) : L'.';
        }
        lines.emplace_back(text, static_cast<std::size_t>(n));
    }
    return lines;
}

PreviewContent MakePreview(const archive::Path& path, const archive::LGPEntry& row) {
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
            formats::DecodeResult decoded = formats::DecodeTexture(bytes);
            if (decoded.ok) {
                content.kind = PreviewContent::Picture;
                content.summary = Widen(formats::TextureSummary(probe.info));
                Compose(decoded.image, content);
                return content;
            }
            problem = decoded.reason;
        }
    }
    if (ReadHead(path, row, kPreviewHead, bytes) != archive::Status::Ok) {
        content.kind = PreviewContent::Hex;
        content.summary = L"The entry cannot be read.";
        return content;
    }
    if (problem.empty() && formats::ReadsAsText(bytes)) {
        content.kind = PreviewContent::Text;
        content.lines = TextLines(bytes);
        return content;
    }
    content.kind = PreviewContent::Hex;
    content.summary = Widen(problem);
    content.lines = HexLines(bytes.data(), bytes.size(), 0);
    return content;
}

} // namespace tesserine::ui
