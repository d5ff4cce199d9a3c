#include "archive/Find.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tesserine::archive {
namespace {

namespace fs = std::filesystem;

void Walk(const Path& folder, ArchiveWalk& walk) {
    std::error_code ec;
    std::vector<fs::directory_entry> items;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        items.push_back(*it);
    }
    if (ec) {
        walk.problems.emplace_back(folder, ec);
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const auto& item : items) {
        std::error_code kind;
        if (item.is_symlink(kind) ? false : item.is_directory(kind)) {
            Walk(item.path(), walk);
        } else if (IsArchiveName(item.path()) && item.is_regular_file(kind)) {
            walk.archives.push_back(item.path());
        }
    }
}

} // namespace

bool IsArchiveName(const Path& path) {
    const auto text = path.filename().native();
    if (text.size() < 4) {
        return false;
    }
    const auto* tail = text.data() + text.size() - 4;
    auto lower = [](auto c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return tail[0] == '.' && lower(tail[1]) == 'l' && lower(tail[2]) == 'g' &&
           lower(tail[3]) == 'p';
}

ArchiveWalk ArchivesIn(const Path& folder) {
    ArchiveWalk walk;
    Walk(folder, walk);
    return walk;
}

ListResult FindInArchive(const Path& archive, const std::vector<NamePattern>& patterns) {
    ListResult listed = ListArchive(archive);
    ListResult found;
    found.status = listed.status;
    if (listed.status != Status::Ok) {
        return found;
    }
    const NameSelection selection = SelectByName(listed.entries, patterns);
    found.entries.reserve(selection.rows.size());
    for (std::size_t r : selection.rows) {
        found.entries.push_back(std::move(listed.entries[r]));
    }
    return found;
}

void FindInArchives(const std::vector<Path>& archives, const std::vector<NamePattern>& patterns,
                    const std::function<bool(std::size_t, ListResult&)>& found, unsigned threads) {
    const std::size_t n = archives.size();
    if (threads == 0) {
        // Listing is mostly waiting for the disk and the system; a few readers are enough.
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    }
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, n));
    if (threads <= 1) {
        for (std::size_t i = 0; i < n; ++i) {
            ListResult result = FindInArchive(archives[i], patterns);
            if (!found(i, result)) {
                return;
            }
        }
        return;
    }
    // Archive i waits in slot i % window until it is handed on; no worker takes an archive
    // more than `window` ahead of the one handed on last.
    const std::size_t window = std::size_t(threads) * 2;
    std::vector<std::optional<ListResult>> slots(window);
    std::mutex mutex;
    std::condition_variable ready, room;
    std::size_t next = 0, handed = 0;
    bool stop = false;
    auto work = [&] {
        for (;;) {
            std::unique_lock lock(mutex);
            room.wait(lock, [&] { return stop || next >= n || next < handed + window; });
            if (stop || next >= n) {
                return;
            }
            const std::size_t i = next++;
            lock.unlock();
            ListResult result = FindInArchive(archives[i], patterns);
            lock.lock();
            slots[i % window] = std::move(result);
            ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back(work);
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return slots[i % window].has_value(); });
        ListResult result = std::move(*slots[i % window]);
        slots[i % window].reset();
        handed = i + 1;
        room.notify_all();
        lock.unlock();
        if (!found(i, result)) {
            lock.lock();
            stop = true;
            room.notify_all();
            break;
        }
    }
    for (auto& worker : workers) {
        worker.join();
    }
}

} // namespace tesserine::archive
