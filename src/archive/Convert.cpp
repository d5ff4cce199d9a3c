// Extraction that writes textures as PNG: the plan, which reads the entries to tell a
// texture by its content, and the writing of one converted row.
#include "archive/Archive.h"
#include "archive/EntryData.h"

#include "formats/Png.h"
#include "formats/Texture.h"

#include <algorithm>
#include <system_error>
#include <thread>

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

EncodedPng EncodePngRow(const ArchiveReader& archive, const LGPEntry& row, std::uint32_t palette) {
    EncodedPng result;
    std::vector<std::uint8_t> bytes;
    result.status = ReadChecked(archive, row, static_cast<std::size_t>(row.Size), bytes);
    if (result.status != Status::Ok) {
        return result;
    }
    formats::DecodeResult decoded = formats::DecodeTexture(bytes, palette);
    if (!decoded.ok) {
        // The plan decoded it: the entry changed under the run.
        result.status = Status::Corrupt;
        result.reason = std::move(decoded.reason);
        return result;
    }
    bytes = {};
    if (!formats::WritePng(decoded.image, [&](const void* data, std::size_t n) {
            const auto* p = static_cast<const std::uint8_t*>(data);
            result.png.insert(result.png.end(), p, p + n);
            return true;
        })) {
        result.status = Status::WriteFailed;
        result.reason = "the PNG could not be made";
    }
    return result;
}

PngQueue::PngQueue(const ArchiveReader& archive, const ExtractPlan& plan)
    : archive_(archive), plan_(plan) {
    const auto pictures = static_cast<std::size_t>(std::count_if(
        plan.forms.begin(), plan.forms.end(), [](const OutputForm& f) { return f.palette >= 0; }));
    // A thread for each picture at most: a run of a few makes no pool of many.
    const std::size_t want =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), pictures);
    try {
        while (workers_.size() < want) {
            workers_.emplace_back([this] { Work(); });
        }
    } catch (const std::system_error&) {
        // Fewer threads, or none: Take makes what no worker does on the run's own.
    }
    threads_ = workers_.size();
}

PngQueue::~PngQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        waiting_.clear(); // never started: nobody waits for them
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join(); // a job under way reads the archive, which outlives the queue
    }
}

void PngQueue::Work() {
    for (;;) {
        std::packaged_task<EncodedPng()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
            if (stop_) {
                return;
            }
            task = std::move(waiting_.front());
            waiting_.pop_front();
        }
        task();
    }
}

void PngQueue::Fill() {
    // At most two jobs a worker, and no more than kBudget of entries in hand (each row takes
    // its bytes, its picture of up to four bytes a byte and its PNG), but always one.
    constexpr std::int64_t kBudget = std::int64_t(512) << 20;
    while (threads_ > 0 && next_ < plan_.rows.size() && jobs_.size() < 2 * threads_) {
        const std::size_t j = next_;
        if (plan_.forms[j].palette < 0 || plan_.outputs.IsEmpty(j)) {
            ++next_;
            continue;
        }
        const std::int64_t cost = std::int64_t(std::max(plan_.rows[j].Size, 0)) * 6;
        if (!jobs_.empty() && inHand_ + cost > kBudget) {
            break;
        }
        const LGPEntry* row = &plan_.rows[j];
        const auto palette = static_cast<std::uint32_t>(plan_.forms[j].palette);
        std::packaged_task<EncodedPng()> task(
            [this, row, palette] { return EncodePngRow(archive_, *row, palette); });
        std::future<EncodedPng> png = task.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(std::move(task));
        }
        wake_.notify_one();
        jobs_.push_back({j, cost, std::move(png)});
        inHand_ += cost;
        ++next_;
    }
}

EncodedPng PngQueue::Take(std::size_t j) {
    while (!jobs_.empty() && jobs_.front().row < j) {
        jobs_.front().png.wait(); // a row the run went past (skipped)
        inHand_ -= jobs_.front().cost;
        jobs_.pop_front();
    }
    if (next_ <= j) {
        next_ = j;
    }
    Fill();
    if (jobs_.empty() || jobs_.front().row != j) {
        return EncodePngRow(archive_, plan_.rows[j],
                            static_cast<std::uint32_t>(plan_.forms[j].palette));
    }
    EncodedPng png = jobs_.front().png.get();
    inHand_ -= jobs_.front().cost;
    jobs_.pop_front();
    Fill();
    return png;
}

Status WritePngRow(EncodedPng encoded, OutputFolder& folder, const std::string& output,
                   std::string& reason, std::int64_t& written, bool keepExisting) {
    if (encoded.status != Status::Ok) {
        reason = std::move(encoded.reason);
        return encoded.status;
    }
    if (output.empty()) {
        return Status::UnsafeName;
    }
    OutputFile file = folder.Create(PathFromCp1252(output), keepExisting);
    if (!file.IsOpen()) {
        reason = file.ErrorText();
        return FailedStart(file);
    }
    if (!file.Write(encoded.png.data(), encoded.png.size()) || !file.Commit()) {
        reason = file.ErrorText();
        return Status::WriteFailed;
    }
    written = static_cast<std::int64_t>(encoded.png.size());
    return Status::Ok;
}

} // namespace detail

namespace {

// What the plan needs of one row: how many pictures it makes (0: written as it is), and why
// a texture-looking entry does not decode.
struct Look {
    std::uint32_t pictures = 0;
    std::string problem;
};

Look LookAt(const ArchiveReader& archive, const LGPEntry& row, std::vector<std::uint8_t>& bytes) {
    Look look;
    // Only what reads cleanly is looked at; the run reports the rest as it always does.
    const auto length = static_cast<std::uint64_t>(row.Size);
    if (detail::ReadChecked(archive, row, formats::kTexProbeBytes, bytes) != Status::Ok ||
        !formats::ProbeTextureHeader(bytes, length).ok) {
        return look;
    }
    formats::TextureCheck check = formats::CheckTextureHeader(bytes, length);
    look.problem = std::move(check.problem);
    // Most textures tell all from their header: the run is then the only read of the pixels.
    if (check.needsPixels) {
        if (detail::ReadChecked(archive, row, static_cast<std::size_t>(row.Size), bytes) !=
            Status::Ok) {
            return look;
        }
        look.problem = formats::CheckTexture(bytes);
    }
    if (look.problem.empty()) {
        look.pictures = formats::PictureCount(check.info);
    }
    return look;
}

// Every row looked at, spread over the threads there are.
std::vector<Look> LookAtAll(const ArchiveReader& archive, const std::vector<LGPEntry>& rows) {
    std::vector<Look> looks(rows.size());
    if (!archive.IsOpen()) {
        return looks;
    }
    const std::size_t threads = std::min<std::size_t>(
        std::max(1u, std::thread::hardware_concurrency()), rows.size() / 16 + 1);
    auto part = [&](std::size_t first) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = first; i < rows.size(); i += threads) {
            looks[i] = LookAt(archive, rows[i], bytes);
        }
    };
    std::vector<std::future<void>> parts;
    std::size_t t = 1;
    try {
        for (; t < threads; ++t) {
            parts.push_back(std::async(std::launch::async, part, t));
        }
    } catch (const std::system_error&) {
    }
    part(0);
    for (auto& p : parts) {
        p.get();
    }
    // The parts no thread could be had for.
    std::vector<std::uint8_t> bytes;
    for (std::size_t first = t; first < threads; ++first) {
        for (std::size_t i = first; i < rows.size(); i += threads) {
            looks[i] = LookAt(archive, rows[i], bytes);
        }
    }
    return looks;
}

} // namespace

ConversionPlan PlanPngExtraction(const Path& archivePath, std::vector<LGPEntry> rows,
                                 bool windowsRules, bool allPalettes) {
    ConversionPlan result;
    std::vector<Look> looks;
    {
        ArchiveReader archive(archivePath);
        looks = LookAtAll(archive, rows);
    }
    std::vector<LGPEntry> planned;
    std::vector<OutputForm> forms;
    std::vector<ConversionNote> notes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        LGPEntry& row = rows[i];
        if (looks[i].pictures == 0) {
            if (!looks[i].problem.empty()) {
                notes.push_back({planned.size(), std::move(looks[i].problem)});
            }
            planned.push_back(std::move(row));
            forms.push_back({});
            continue;
        }
        const std::uint32_t count = allPalettes ? looks[i].pictures : 1;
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
    result.notes = std::move(notes);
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
