// Owners of the system's handles on Windows: each frees its handle once, with the function
// its kind needs; and scoped borrows that give back what they took.
#pragma once

#include <windows.h>

#include <utility>

namespace tesserine {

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

using UniqueMenu = Unique<HMENU, &DestroyMenu>;
using UniqueIcon = Unique<HICON, &DestroyIcon>;
using UniqueGlobal = Unique<HGLOBAL, &GlobalFree>;
using UniqueKey = Unique<HKEY, &RegCloseKey>;
using UniqueFont = Unique<HFONT, &DeleteObject>;
using UniqueMemoryDC = Unique<HDC, &DeleteDC>;

// A directory search; FindFirstFileW's INVALID_HANDLE_VALUE is held as none.
class UniqueFind : public Unique<HANDLE, &FindClose> {
public:
    UniqueFind() = default;
    explicit UniqueFind(HANDLE search)
        : Unique(search == INVALID_HANDLE_VALUE ? nullptr : search) {}
};

// A window's device context for as long as the object lives.
class ScopedGetDC {
public:
    explicit ScopedGetDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ScopedGetDC(const ScopedGetDC&) = delete;
    ScopedGetDC& operator=(const ScopedGetDC&) = delete;
    ~ScopedGetDC() {
        if (dc_) {
            ReleaseDC(window_, dc_);
        }
    }
    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// An object selected into a device context, the one it replaced selected back at the end.
class ScopedSelectObject {
public:
    ScopedSelectObject(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {}
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;
    ~ScopedSelectObject() {
        if (previous_ && previous_ != HGDI_ERROR) {
            SelectObject(dc_, previous_);
        }
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The clipboard, open for as long as the object lives.
class ClipboardLock {
public:
    explicit ClipboardLock(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    ~ClipboardLock() {
        if (open_) {
            CloseClipboard();
        }
    }
    ClipboardLock(const ClipboardLock&) = delete;
    ClipboardLock& operator=(const ClipboardLock&) = delete;
    bool IsOpen() const { return open_; }

private:
    bool open_;
};

} // namespace tesserine
