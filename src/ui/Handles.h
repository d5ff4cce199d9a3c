// Move-only owners of the window layer's handles: each frees its handle once, with the
// function its kind needs.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <unknwn.h>

#include <utility>

namespace tesserine::ui {

template <typename Handle, auto Free> class Unique {
public:
    Unique() = default;
    explicit Unique(Handle handle) : handle_(handle) {}
    Unique(Unique&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.handle_, Handle{}));
        }
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{}; }
    // Hands the handle to whoever frees it from now on.
    Handle release() { return std::exchange(handle_, Handle{}); }
    void reset(Handle handle = Handle{}) {
        if (handle_ != Handle{}) {
            Free(handle_);
        }
        handle_ = handle;
    }

private:
    Handle handle_{};
};

using UniqueImageList = Unique<HIMAGELIST, &ImageList_Destroy>;
using UniqueAccelerators = Unique<HACCEL, &DestroyAcceleratorTable>;
using UniqueMenu = Unique<HMENU, &DestroyMenu>;
using UniqueIcon = Unique<HICON, &DestroyIcon>;
using UniqueGlobal = Unique<HGLOBAL, &GlobalFree>;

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
