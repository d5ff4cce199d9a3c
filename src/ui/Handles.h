// Owners of the window layer's own handles (image lists, shortcut tables, COM pointers),
// beside the platform's owners of the system's handles.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <unknwn.h>

#include "platform/Handles.h"

#include <utility>

namespace tesserine::ui {

using UniqueImageList = Unique<HIMAGELIST, &ImageList_Destroy>;
using UniqueAccelerators = Unique<HACCEL, &DestroyAcceleratorTable>;

// A COM interface pointer, released once.
template <typename Interface> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    Interface* get() const { return p_; }
    Interface* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For the creating call: the old pointer goes first.
    void** out() {
        reset();
        return reinterpret_cast<void**>(&p_);
    }
    void reset() {
        if (p_) {
            p_->Release();
            p_ = nullptr;
        }
    }

private:
    Interface* p_ = nullptr;
};

} // namespace tesserine::ui
