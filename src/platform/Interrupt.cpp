#include "platform/Interrupt.h"

#include "platform/OutputFileNames.h"

#include <cstdio>
#include <utility>

namespace tesserine::detail {
namespace {
std::function<void()>& Closing() {
    static std::function<void()> closing;
    return closing;
}
} // namespace

void SetClosing(std::function<void()> closing) {
    std::lock_guard<std::mutex> hold(TemporariesLock());
    Closing() = std::move(closing);
}

void Interrupted() {
    // Kept until the process ends: no file takes its name and no new one starts after this.
    std::unique_lock<std::mutex> hold(TemporariesLock());
    RemoveTemporaries(hold);
    hold.release();
    if (Closing()) {
        Closing()();
    }
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace tesserine::detail
