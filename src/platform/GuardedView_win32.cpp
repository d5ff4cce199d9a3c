#include "platform/GuardedView.h"

#include <windows.h>

#include <mutex>

static_assert(sizeof(void*) == 8, "the resume point below is the x86-64 one");

namespace tesserine {
namespace {

// Where a gather of this thread resumes when a page of its view is lost: the frame, the
// place and the stack that __builtin_setjmp records.
struct Guard {
    void* resume[5];
    const unsigned char* from;
    const unsigned char* to;
};
thread_local Guard* t_guard = nullptr;

// The system resumes the thread as __builtin_longjmp would, so that its own dispatch of the
// exception ends properly; faults outside the view go on to other handlers.
LONG CALLBACK OnLostPage(EXCEPTION_POINTERS* info) {
    Guard* guard = t_guard;
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (guard == nullptr ||
        (code != EXCEPTION_IN_PAGE_ERROR && code != EXCEPTION_ACCESS_VIOLATION) ||
        info->ExceptionRecord->NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const auto* at =
        reinterpret_cast<const unsigned char*>(info->ExceptionRecord->ExceptionInformation[1]);
    if (at < guard->from || at >= guard->to) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    CONTEXT* context = info->ContextRecord;
    context->Rbp = reinterpret_cast<DWORD64>(guard->resume[0]);
    context->Rip = reinterpret_cast<DWORD64>(guard->resume[1]);
    context->Rsp = reinterpret_cast<DWORD64>(guard->resume[2]);
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

std::size_t GatherFields(const MappedView& view, const std::int64_t* offsets, std::size_t count,
                         std::uint32_t* out) {
    static std::once_flag once;
    std::call_once(once, [] { ::AddVectoredExceptionHandler(1, OnLostPage); });
    Guard guard{};
    guard.from = view.Data();
    guard.to = view.Data() + view.Size();
    const unsigned char* data = view.Data();
    volatile std::size_t done = 0;
    if (__builtin_setjmp(guard.resume) == 0) {
        t_guard = &guard;
        detail::CopyFields(data, offsets, count, out, done);
    }
    t_guard = nullptr;
    return done;
}

} // namespace tesserine
