// The window base's background run: work off the window's thread, its stop, its end.
#include <windows.h>

#include <atomic>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ui/Window.h"

namespace tesserine::uitest {
namespace {

// A message-only window: it is never shown, but it can receive the messages posted to its thread.
class Host : public ui::Window {
public:
    Host() {
        RegisterClassOnce(L"TesserineRunHost", nullptr, nullptr);
        Create(0, L"TesserineRunHost", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr);
    }
    using ui::Window::Background;
};

// GetMessageW blocks while the queue is empty, so the loop depends on a message arriving when the
// run ends. Running is checked again after each dispatch.
void PumpWhile(const ui::BackgroundRun& run) {
    MSG msg;
    while (run.Running() && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
}

TEST(BackgroundRun, WorksOffTheThreadStopsOnRequestAndEndsOnce) {
    Host host;
    ASSERT_NE(host.Handle(), nullptr);
    const DWORD windowThread = GetCurrentThreadId();
    // Starts as the window's thread, so the later comparison also fails if the work never ran.
    DWORD workThread = windowThread;
    int ended = 0;
    bool sawStop = false;
    ui::BackgroundTask task;
    // The tasks capture locals by reference, so the test pumps until the run has ended before it
    // reads them.
    task.work = [&](const std::atomic<bool>& stop) {
        workThread = GetCurrentThreadId();
        // Without a stop the loop gives up after 5000 waits, and the test fails on sawStop instead
        // of hanging.
        for (int i = 0; i < 5000 && !stop; ++i) {
            Sleep(1);
        }
        sawStop = stop;
    };
    task.ended = [&] {
        ++ended;
        EXPECT_EQ(GetCurrentThreadId(), windowThread);
    };
    ASSERT_TRUE(host.Background().Start(host.Handle(), std::move(task)));
    EXPECT_FALSE(host.Background().Start(host.Handle(), {})); // one at a time
    host.Background().Stop();
    PumpWhile(host.Background());
    EXPECT_NE(workThread, windowThread);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(host.Background().Running());
}

TEST(BackgroundRun, AnExceptionOfTheWorkIsRecordedAndTheEndStillComes) {
    Host host;
    bool failed = false;
    bool ended = false;
    ui::BackgroundTask task;
    task.work = [](const std::atomic<bool>&) { throw std::runtime_error("out of room"); };
    task.failed = [&] { failed = true; };
    // Copies failed, so ended becomes true only if the failure was reported before the end.
    task.ended = [&] { ended = failed; };
    ASSERT_TRUE(host.Background().Start(host.Handle(), std::move(task)));
    PumpWhile(host.Background());
    EXPECT_TRUE(failed);
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace tesserine::uitest
