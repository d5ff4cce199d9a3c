/*
 * Sorts an entry's bytes into texture, text or other data and words the result for display. KindOf
 * tries the texture header first, then the text test, and leaves the rest as data; Describe and
 * KindName work from its result without the bytes.
 */
#include "formats/Content.h"

#include <algorithm>
#include <cstring>

namespace tesserine::formats {
namespace {

constexpr std::size_t kTextSample = 4096;

// Printable in code page 1252: everything from space up but DEL and the five unassigned
// bytes, plus tab and the line ends.
constexpr bool PrintableOrSpace(std::uint8_t b) {
    if (b == '\t' || b == '\n' || b == '\r') {
        return true;
    }
    if (b < 0x20 || b == 0x7F) {
        return false;
    }
    return b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D;
}

} // namespace

bool ReadsAsText(Bytes data) {
    // The search for a NUL covers all the bytes, while the share of printable ones is taken from
    // the sample alone.
    if (data.empty() || std::memchr(data.data(), 0, data.size()) != nullptr) {
        return false;
    }
    const std::size_t n = std::min(data.size(), kTextSample);
    const auto printable =
        std::count_if(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n),
                      [](std::uint8_t b) { return PrintableOrSpace(b); });
    // 95 % without floating point: printable / n >= 19 / 20.
    return std::uint64_t(printable) * 20 >= std::uint64_t(n) * 19;
}

std::uint64_t CountLines(Bytes data) {
    std::uint64_t lines = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The CR of a CR LF is passed over and its LF counted, so "a\r\nb" has one line end here
        // and gets its second line below.
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == data.size() || data[i + 1] != '\n'))) {
            ++lines;
        }
    }
    if (!data.empty() && data.back() != '\n' && data.back() != '\r') {
        ++lines;
    }
    return lines;
}

ContentKind KindOf(Bytes data) {
    ContentKind kind;
    kind.size = data.size();
    // A readable header is enough to make it a texture; when the pixels or the format then fail
    // CheckTexture, the kind stays and `problem` says why.
    if (const TextureProbe probe = ProbeTexture(data); probe.ok) {
        kind.kind = ContentKind::Texture;
        kind.texture = probe.info;
        kind.problem = CheckTexture(data);
    } else if (ReadsAsText(data)) {
        kind.kind = ContentKind::Text;
        kind.lines = CountLines(data);
    }
    return kind;
}

std::string Describe(const ContentKind& kind) {
    switch (kind.kind) {
    case ContentKind::Texture:
        return TextureSummary(kind.texture) + (kind.problem.empty() ? "" : " - " + kind.problem);
    case ContentKind::Text:
        return "text, " + Grouped(kind.lines) + (kind.lines == 1 ? " line" : " lines");
    case ContentKind::Data:
        break;
    }
    return "data, " + Grouped(kind.size) + (kind.size == 1 ? " byte" : " bytes");
}

const char* KindName(ContentKind::Kind kind) {
    return kind == ContentKind::Texture ? "texture" : kind == ContentKind::Text ? "text" : "data";
}

} // namespace tesserine::formats
