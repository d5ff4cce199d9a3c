#include "platform/GuardedView.h"

#include <csetjmp>
#include <csignal>
#include <mutex>

namespace tesserine {
namespace {

thread_local sigjmp_buf* t_recover = nullptr;
struct sigaction g_previous {};

// Ours only while a gather of this thread runs; anything else goes on to the handler that
// was there before, or to the default action.
void OnBusError(int signal, siginfo_t* info, void* context) {
    if (t_recover != nullptr) {
        siglongjmp(*t_recover, 1);
    }
    if (g_previous.sa_flags & SA_SIGINFO) {
        g_previous.sa_sigaction(signal, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
    } else {
        // The fault repeats on return and takes the default action.
        ::sigaction(signal, &g_previous, nullptr);
    }
}

void InstallOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
}

} // namespace

std::size_t GatherFields(const MappedView& view, const std::int64_t* offsets, std::size_t count,
                         std::uint32_t* out) {
    InstallOnce();
    const unsigned char* data = view.Data();
    volatile std::size_t done = 0;
    sigjmp_buf recover;
    if (sigsetjmp(recover, 1) == 0) {
        t_recover = &recover;
        detail::CopyFields(data, offsets, count, out, done);
    }
    t_recover = nullptr;
    return done;
}

} // namespace tesserine
