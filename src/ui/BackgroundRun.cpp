#include "ui/BackgroundRun.h"

#include <utility>

namespace tesserine::ui {

namespace {

constexpr UINT kRunEnded = WM_APP + 11;
constexpr UINT_PTR kProgressTimer = 11;
// 20 times a second: often enough to follow, never more than once a frame.
constexpr UINT kProgressPeriod = 50;

} // namespace

BackgroundRun::~BackgroundRun() {
    stop_ = true;
    Wait();
}

bool BackgroundRun::Start(HWND window, BackgroundTask task) {
    if (running_) {
        return false;
    }
    window_ = window;
    task_ = std::move(task);
    stop_ = false;
    running_ = true;
    const WPARAM serial = ++serial_;
    SetTimer(window_, kProgressTimer, kProgressPeriod, nullptr);
    try {
        worker_ = std::thread([this, window, serial] {
            try {
                task_.work(stop_);
            } catch (...) {
                try {
                    if (task_.failed) {
                        task_.failed();
                    }
                } catch (...) {
                    // Nothing more to record: the end still comes.
                }
            }
            PostMessageW(window, kRunEnded, serial, 0);
        });
    } catch (...) {
        // No thread to be had: nothing started.
        KillTimer(window_, kProgressTimer);
        task_ = {};
        running_ = false;
        return false;
    }
    return true;
}

void BackgroundRun::Wait() {
    // The worker never waits on the window's thread, so this ends with its work.
    if (worker_.joinable()) {
        worker_.join();
    }
}

void BackgroundRun::Finish() {
    if (!running_) {
        return;
    }
    if (window_) {
        KillTimer(window_, kProgressTimer);
    }
    Wait();
    if (task_.progress) {
        task_.progress();
    }
    // Still running while `ended` shows its boxes: commands wait for the end.
    BackgroundTask task = std::move(task_);
    task_ = {};
    if (task.ended) {
        task.ended();
    }
    running_ = false;
}

bool BackgroundRun::OnMessage(UINT message, WPARAM wParam) {
    if (message == kRunEnded) {
        if (wParam == serial_) {
            Finish();
        }
        return true;
    }
    if (message == WM_TIMER && wParam == kProgressTimer) {
        if (running_ && task_.progress) {
            task_.progress();
        }
        return true;
    }
    return false;
}

} // namespace tesserine::ui
