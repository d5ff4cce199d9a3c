#include "ui/EntryIStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/ComObject.h"
#include "ui/EntryDataObject.h"

namespace tesserine::ui {

namespace {

// One entry's bytes as a read-only stream; the archive is opened at the first read.
class EntryStreamObject final : public ComObject<IStream> {
public:
    EntryStreamObject(archive::EntryStream stream, std::wstring leaf,
                      std::shared_ptr<DragReport> report)
        : stream_(std::move(stream)), leaf_(std::move(leaf)), report_(std::move(report)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid, out, {&IID_IUnknown, &IID_ISequentialStream, &IID_IStream});
    }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
        if (read) {
            *read = 0;
        }
        if (!buffer) {
            return STG_E_INVALIDPOINTER;
        }
        std::size_t got = 0;
        const archive::Status status = stream_.ReadAt(position_, buffer, size, got);
        if (status != archive::Status::Ok) {
            if (!reported_ && report_) {
                report_->failed.push_back(
                    archive::StatusLine(status, archive::ShownName(stream_.Row())));
            }
            reported_ = true;
            return STG_E_READFAULT;
        }
        position_ += static_cast<std::int64_t>(got);
        if (read) {
            *read = static_cast<ULONG>(got);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written) {
            *written = 0;
        }
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                   ULARGE_INTEGER* position) override {
        std::int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            base = position_;
            break;
        case STREAM_SEEK_END:
            base = stream_.Size();
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        const std::int64_t wanted = base + move.QuadPart;
        if (wanted < 0) {
            return STG_E_INVALIDFUNCTION;
        }
        position_ = wanted;
        if (position) {
            position->QuadPart = static_cast<ULONGLONG>(position_);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        if (!target) {
            return STG_E_INVALIDPOINTER;
        }
        std::vector<char> buffer(64 << 10);
        ULONGLONG left = size.QuadPart, in = 0, out = 0;
        HRESULT result = S_OK;
        while (left > 0) {
            ULONG got = 0;
            result = Read(buffer.data(),
                          static_cast<ULONG>(std::min<ULONGLONG>(left, buffer.size())), &got);
            if (FAILED(result) || got == 0) {
                break;
            }
            in += got;
            ULONG put = 0;
            result = target->Write(buffer.data(), got, &put);
            out += put;
            if (FAILED(result) || put != got) {
                result = FAILED(result) ? result : STG_E_MEDIUMFULL;
                break;
            }
            left -= got;
        }
        if (read) {
            read->QuadPart = in;
        }
        if (written) {
            written->QuadPart = out;
        }
        return FAILED(result) ? result : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override {
        if (!stat) {
            return STG_E_INVALIDPOINTER;
        }
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = static_cast<ULONGLONG>(stream_.Size());
        stat->grfMode = STGM_READ | STGM_SHARE_DENY_WRITE;
        if (!(flags & STATFLAG_NONAME)) {
            const std::size_t bytes = (leaf_.size() + 1) * sizeof(wchar_t);
            stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
            if (!stat->pwcsName) {
                return STG_E_INSUFFICIENTMEMORY;
            }
            std::memcpy(stat->pwcsName, leaf_.c_str(), bytes);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
        if (out) {
            *out = nullptr;
        }
        return E_NOTIMPL;
    }

private:
    archive::EntryStream stream_;
    std::wstring leaf_;
    std::shared_ptr<DragReport> report_;
    std::int64_t position_ = 0;
    bool reported_ = false;
};

} // namespace

IStream* CreateEntryIStream(archive::EntryStream stream, std::wstring leaf,
                            std::shared_ptr<DragReport> report) {
    return new EntryStreamObject(std::move(stream), std::move(leaf), std::move(report));
}

} // namespace tesserine::ui
