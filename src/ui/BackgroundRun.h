// Work of a window on a worker thread: the window's thread stays free for its messages,
// follows the work on a timer, can ask it to stop, and hears of its end by a posted
// message. One run at a time per window.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

namespace tesserine::ui {

struct BackgroundTask {
    // On the worker; `stop` turns true when the window asks the work to end early.
    std::function<void(const std::atomic<bool>& stop)> work;
    // On the worker, when `work` threw: records the failed run that `ended` then shows.
    std::function<void()> failed;
    // On the window's thread, at every tick of the timer while the work runs.
    std::function<void()> progress;
    // On the window's thread, once, after the worker has ended.
    std::function<void()> ended;
};

class BackgroundRun {
public:
    BackgroundRun() = default;
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;
    // A run still going is stopped and its worker waited for; `ended` does not run.
    ~BackgroundRun();

    // Starts the worker and the timer; false (nothing started) while a run is going or
    // when the system gives no thread.
    bool Start(HWND window, BackgroundTask task);
    // From Start until `ended` has returned.
    bool Running() const { return running_; }

    // Asks the work to stop; it decides where.
    void Stop() { stop_ = true; }
    bool StopRequested() const { return stop_; }
    // Returns once the worker has ended; `ended` still comes through the message.
    void Wait();
    // Ends the run now, without the message: waits for the worker and runs `ended`.
    void Finish();

    // The timer's ticks and the end; true when `message` was the run's.
    bool OnMessage(UINT message, WPARAM wParam);

private:
    HWND window_ = nullptr;
    BackgroundTask task_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
    WPARAM serial_ = 0; // tells this run's end from a stale one
};

} // namespace tesserine::ui
