// Interrupts on POSIX systems: the signals are blocked in every thread and taken by one of
// their own with sigwait, where removing files and printing is safe.
#include "platform/Interrupt.h"

#include <atomic>
#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace tesserine {
namespace {

sigset_t InterruptSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

std::thread waiter;
std::atomic<bool> stopping{false};
sigset_t previous;

} // namespace

InterruptGuard::InterruptGuard(std::function<void()> closing) {
    detail::SetClosing(std::move(closing));
    const sigset_t set = InterruptSignals();
    // Threads started from now on inherit the mask.
    pthread_sigmask(SIG_BLOCK, &set, &previous);
    stopping = false;
    waiter = std::thread([set] {
        int signal = 0;
        while (sigwait(&set, &signal) == 0 && !stopping) {
            detail::Interrupted();
            ::_exit(128 + signal);
        }
    });
}

InterruptGuard::~InterruptGuard() {
    stopping = true;
    pthread_kill(waiter.native_handle(), SIGHUP);
    waiter.join();
    detail::SetClosing({});
    // A signal that came meanwhile now does what it does by default.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace tesserine
