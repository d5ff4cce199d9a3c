#include "ui/DragOut.h"

#include <ole2.h>
#include <shlguid.h>
#include <shobjidl.h>

#include "ui/Handles.h"

namespace tesserine::ui {

namespace {

class DropSource final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
            *out = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack of DragCopy, which outlasts every reference the loop takes.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape || (keys & MK_RBUTTON)) {
            return DRAGDROP_S_CANCEL;
        }
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

} // namespace

DWORD DragCopy(IDataObject* data, HWND window) {
    ComPtr<IDragSourceHelper> picture;
    POINT at{};
    if (window && GetCursorPos(&at) &&
        SUCCEEDED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IDragSourceHelper, picture.out()))) {
        picture->InitializeFromWindow(window, &at, data); // a drag without a picture still works
    }
    DropSource source;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(data, &source, DROPEFFECT_COPY, &effect);
    return result == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

} // namespace tesserine::ui
