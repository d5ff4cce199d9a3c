// Extraction that writes textures as PNG: the plan, which reads the entries to tell a
// texture by its content, and the writing of one converted row.
#include "archive/Archive.h"
#include "archive/EntryData.h"

#include "formats/Png.h"
#include "formats/Texture.h"

#include <algorithm>

namespace tesserine::archive {
namespace detail {

Status ReadChecked(const ArchiveReader& archive, const LGPEntry& row, std::size_t size,
                   std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const Status status = CheckEntry(archive.Length(), row);
    if (status != Status::Ok) {
        return status;
    }
    const std::size_t n = std::min(size, static_cast<std::size_t>(row.Size));
    bytes.resize(n);
    if (n > 0 && archive.ReadAt(std::int64_t(row.StartPosition) + 24, bytes.data(), n) != n) {
        bytes.clear();
        return Status::ReadFailed;
    }
    return Status::Ok;
}

Status WritePngRow(const ArchiveReader& archive, const LGPEntry& row, OutputFolder& folder,
                   const std::string& output, std::uint32_t palette, std::string& reason,
                   std::int64_t& written) {
    std::vector<std::uint8_t> bytes;
    Status status = ReadChecked(archive, row, static_cast<std::size_t>(row.Size), bytes);
    if (status != Status::Ok) {
        return status;
    }
    if (output.empty()) {
        return Status::UnsafeName;
    }
    formats::DecodeResult decoded = formats::DecodeTexture(bytes, palette);
    if (!decoded.ok) {
        // The plan decoded it: the entry changed under the run.
        reason = decoded.reason;
        return Status::Corrupt;
    }
    bytes = {};
    OutputFile file = folder.Create(PathFromCp1252(output));
    if (!file.IsOpen()) {
        reason = file.ErrorText();
        return file.ThroughLink() ? Status::UnsafeName : Status::WriteFailed;
    }
    std::int64_t size = 0;
    const bool ok = formats::WritePng(decoded.image, [&](const void* data, std::size_t n) {
        size += static_cast<std::int64_t>(n);
        return file.Write(data, n);
    });
    if (!ok || !file.Commit()) {
        reason = file.ErrorText();
        return Status::WriteFailed;
    }
    written = size;
    return Status::Ok;
}

} // namespace detail

ConversionPlan PlanPngExtraction(const Path& archivePath, std::vector<LGPEntry> rows,
                                 bool windowsRules, bool allPalettes) {
    ConversionPlan result;
    std::vector<LGPEntry> planned;
    std::vector<OutputForm> forms;
    std::vector<std::pair<std::size_t, std::string>> notes; // position in `planned`
    ArchiveReader archive(archivePath);
    std::vector<std::uint8_t> bytes;
    for (LGPEntry& row : rows) {
        std::uint32_t pictures = 0;
        // Only what reads cleanly is looked at; the run reports the rest as it always does.
        if (archive.IsOpen() &&
            detail::ReadChecked(archive, row, formats::kTexProbeBytes, bytes) == Status::Ok &&
            formats::ProbeTextureHeader(bytes, static_cast<std::uint64_t>(row.Size)).ok &&
            detail::ReadChecked(archive, row, static_cast<std::size_t>(row.Size), bytes) ==
                Status::Ok) {
            if (std::string problem = formats::CheckTexture(bytes); problem.empty()) {
                pictures = formats::PictureCount(formats::ProbeTexture(bytes).info);
            } else {
                notes.emplace_back(planned.size(), std::move(problem));
            }
        }
        if (pictures == 0) {
            planned.push_back(std::move(row));
            forms.push_back({});
            continue;
        }
        const std::uint32_t count = allPalettes ? pictures : 1;
        for (std::uint32_t k = 0; k < count; ++k) {
            std::string suffix = ".";
            if (k > 0) {
                suffix += std::to_string(k + 1);
                suffix += '.';
            }
            suffix += "png";
            planned.push_back(row);
            forms.push_back({static_cast<std::int32_t>(k), std::move(suffix)});
        }
    }
    result.plan = PlanExtraction(std::move(planned), windowsRules, std::move(forms));
    for (auto& [position, reason] : notes) {
        result.notes.push_back({position, std::move(reason)});
    }
    return result;
}

Status ReadEntry(const Path& archivePath, const LGPEntry& row, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    ArchiveReader archive(archivePath);
    if (!archive.IsOpen()) {
        return Status::OpenFailed;
    }
    return detail::ReadChecked(archive, row, static_cast<std::size_t>(std::max(row.Size, 0)),
                               bytes);
}

Status StreamEntry(const Path& archivePath, const LGPEntry& row,
                   const std::function<bool(const void* data, std::size_t size)>& sink) {
    ArchiveReader archive(archivePath);
    if (!archive.IsOpen()) {
        return Status::OpenFailed;
    }
    const Status status = detail::CheckEntry(archive.Length(), row);
    if (status != Status::Ok) {
        return status;
    }
    std::vector<std::uint8_t> buffer(std::size_t(1) << 20);
    std::int64_t at = std::int64_t(row.StartPosition) + 24;
    for (std::int64_t left = row.Size; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, buffer.size()));
        if (archive.ReadAt(at, buffer.data(), n) != n) {
            return Status::ReadFailed;
        }
        if (!sink(buffer.data(), n)) {
            return Status::WriteFailed;
        }
        at += static_cast<std::int64_t>(n);
        left -= static_cast<std::int64_t>(n);
    }
    return Status::Ok;
}

} // namespace tesserine::archive
