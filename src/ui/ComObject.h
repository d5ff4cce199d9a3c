// The shared part of the program's own COM objects: one reference count, deleted at the
// last Release, and the interfaces each one answers.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <initializer_list>

namespace tesserine::ui {

template <typename Interface> class ComObject : public Interface {
public:
    virtual ~ComObject() = default;
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&refs_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

protected:
    HRESULT Answer(REFIID iid, void** out, std::initializer_list<const IID*> ids) {
        if (!out) {
            return E_POINTER;
        }
        for (const IID* id : ids) {
            if (IsEqualIID(iid, *id)) {
                *out = static_cast<Interface*>(this);
                AddRef();
                return S_OK;
            }
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    LONG refs_ = 1;
};

} // namespace tesserine::ui
