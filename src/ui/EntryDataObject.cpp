#include "ui/EntryDataObject.h"

#include <shlobj.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <utility>

#include "ui/ComObject.h"
#include "ui/EntryIStream.h"

namespace tesserine::ui {

namespace {

// An entry larger than this goes to a target only as a stream, never whole in memory.
constexpr std::int64_t kMostInMemory = std::int64_t(16) << 20;

class FormatEnumerator final : public ComObject<IEnumFORMATETC> {
public:
    explicit FormatEnumerator(std::vector<FORMATETC> formats, std::size_t at = 0)
        : formats_(std::move(formats)), at_(at) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid, out, {&IID_IUnknown, &IID_IEnumFORMATETC});
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* out, ULONG* fetched) override {
        if (!out || (count != 1 && !fetched)) {
            return E_POINTER;
        }
        ULONG n = 0;
        while (n < count && at_ < formats_.size()) {
            out[n++] = formats_[at_++];
        }
        if (fetched) {
            *fetched = n;
        }
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        at_ = std::min(formats_.size(), at_ + count);
        return at_ < formats_.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override {
        if (!out) {
            return E_POINTER;
        }
        *out = new FormatEnumerator(formats_, at_);
        return S_OK;
    }

private:
    std::vector<FORMATETC> formats_;
    std::size_t at_;
};

FORMATETC Format(CLIPFORMAT format, DWORD tymed) {
    return FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, tymed};
}

HGLOBAL GlobalCopy(const void* data, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(size, 1));
    if (!memory) {
        return nullptr;
    }
    void* at = GlobalLock(memory);
    if (!at) {
        GlobalFree(memory);
        return nullptr;
    }
    if (size > 0) {
        std::memcpy(at, data, size);
    }
    GlobalUnlock(memory);
    return memory;
}

HGLOBAL Duplicate(HGLOBAL memory) {
    const void* at = GlobalLock(memory);
    if (!at) {
        return nullptr;
    }
    HGLOBAL copy = GlobalCopy(at, GlobalSize(memory));
    GlobalUnlock(memory);
    return copy;
}

// What the shell puts into the data object during a drag (its drag image, the effect it
// performed) and reads back later: copies of the memory it hands over.
class ShellData {
public:
    ShellData() = default;
    ShellData(const ShellData&) = delete;
    ShellData& operator=(const ShellData&) = delete;
    ~ShellData() {
        for (const auto& kept : kept_) {
            GlobalFree(kept.second);
        }
    }
    bool Has(CLIPFORMAT format) const { return Find(format) != kept_.end(); }
    HRESULT Put(CLIPFORMAT format, STGMEDIUM* medium, BOOL release) {
        if (medium->tymed != TYMED_HGLOBAL || !medium->hGlobal) {
            return DV_E_TYMED;
        }
        HGLOBAL copy = Duplicate(medium->hGlobal);
        if (!copy) {
            return E_OUTOFMEMORY;
        }
        auto at = Find(format);
        if (at != kept_.end()) {
            GlobalFree(at->second);
            at->second = copy;
        } else {
            kept_.emplace_back(format, copy);
        }
        if (release) {
            ReleaseStgMedium(medium);
        }
        return S_OK;
    }
    HRESULT Get(CLIPFORMAT format, STGMEDIUM* medium) const {
        medium->hGlobal = Duplicate(Find(format)->second);
        if (!medium->hGlobal) {
            return E_OUTOFMEMORY;
        }
        medium->tymed = TYMED_HGLOBAL;
        return S_OK;
    }

private:
    using Kept = std::vector<std::pair<CLIPFORMAT, HGLOBAL>>;
    Kept::const_iterator Find(CLIPFORMAT format) const {
        return std::find_if(kept_.begin(), kept_.end(),
                            [format](const auto& kept) { return kept.first == format; });
    }
    Kept::iterator Find(CLIPFORMAT format) {
        return std::find_if(kept_.begin(), kept_.end(),
                            [format](const auto& kept) { return kept.first == format; });
    }
    Kept kept_;
};

class EntryDataObject final : public ComObject<IDataObject> {
public:
    EntryDataObject(archive::ExtractPlan plan, ShellFiles files, StreamMaker streams,
                    std::shared_ptr<DragReport> report)
        : plan_(std::move(plan)), files_(std::move(files.files)), streams_(std::move(streams)),
          report_(std::move(report)),
          descriptor_(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW))),
          contents_(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_FILECONTENTS))),
          effect_(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT))) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        return Answer(iid, out, {&IID_IUnknown, &IID_IDataObject});
    }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!format || !medium) {
            return E_INVALIDARG;
        }
        *medium = STGMEDIUM{};
        const HRESULT offered = QueryGetData(format);
        if (offered != S_OK) {
            return offered;
        }
        if (shell_.Has(format->cfFormat)) {
            return shell_.Get(format->cfFormat, medium);
        }
        if (format->cfFormat == descriptor_) {
            return Global(Descriptors(), medium);
        }
        if (format->cfFormat == effect_) {
            const DWORD copy = DROPEFFECT_COPY;
            return Global(std::string(reinterpret_cast<const char*>(&copy), sizeof(copy)), medium);
        }
        // The contents are those of one file: the index may not stay open.
        if (format->lindex < 0) {
            return DV_E_LINDEX;
        }
        const ShellFile& file = files_[static_cast<std::size_t>(format->lindex)];
        archive::EntryStream stream = streams_(plan_.rows[file.row]);
        if (format->tymed & TYMED_ISTREAM) {
            medium->tymed = TYMED_ISTREAM;
            medium->pstm = CreateEntryIStream(std::move(stream), Leaf(file.name), report_);
            return S_OK;
        }
        return WholeEntry(stream, medium);
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override {
        return DATA_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        if (!format) {
            return E_INVALIDARG;
        }
        if (format->dwAspect != DVASPECT_CONTENT) {
            return DV_E_DVASPECT;
        }
        if (format->cfFormat == descriptor_ || format->cfFormat == effect_) {
            return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
        }
        if (shell_.Has(format->cfFormat)) {
            return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
        }
        if (format->cfFormat != contents_) {
            return DV_E_FORMATETC;
        }
        // Asked without an index, the answer is whether the format is there at all.
        if (format->lindex == -1) {
            return (format->tymed & (TYMED_ISTREAM | TYMED_HGLOBAL)) ? S_OK : DV_E_TYMED;
        }
        if (format->lindex < 0 || static_cast<std::size_t>(format->lindex) >= files_.size() ||
            files_[static_cast<std::size_t>(format->lindex)].folder) {
            return DV_E_LINDEX;
        }
        if (format->tymed & TYMED_ISTREAM) {
            return S_OK;
        }
        const ShellFile& file = files_[static_cast<std::size_t>(format->lindex)];
        return (format->tymed & TYMED_HGLOBAL) && plan_.rows[file.row].Size <= kMostInMemory
                   ? S_OK
                   : DV_E_TYMED;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
        if (!out) {
            return E_INVALIDARG;
        }
        if (in) {
            *out = *in;
        }
        out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    // The formats of the rows stay as they are; the shell's own ones are kept for it.
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override {
        if (!format || !medium) {
            return E_INVALIDARG;
        }
        if (format->cfFormat == descriptor_ || format->cfFormat == contents_ ||
            format->cfFormat == effect_) {
            return DV_E_FORMATETC;
        }
        return shell_.Put(format->cfFormat, medium, release);
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (!out) {
            return E_POINTER;
        }
        *out = nullptr;
        if (direction != DATADIR_GET) {
            return E_NOTIMPL;
        }
        *out = new FormatEnumerator({Format(descriptor_, TYMED_HGLOBAL),
                                     Format(contents_, TYMED_ISTREAM | TYMED_HGLOBAL),
                                     Format(effect_, TYMED_HGLOBAL)});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }

private:
    static std::wstring Leaf(const std::wstring& name) {
        const std::size_t slash = name.rfind(L'\\');
        return slash == name.npos ? name : name.substr(slash + 1);
    }

    static HRESULT Global(const std::string& bytes, STGMEDIUM* medium) {
        medium->hGlobal = GlobalCopy(bytes.data(), bytes.size());
        if (!medium->hGlobal) {
            return E_OUTOFMEMORY;
        }
        medium->tymed = TYMED_HGLOBAL;
        return S_OK;
    }

    // FILEGROUPDESCRIPTORW: the count, then one record per folder or file.
    std::string Descriptors() const {
        std::string bytes(
            offsetof(FILEGROUPDESCRIPTORW, fgd) + files_.size() * sizeof(FILEDESCRIPTORW), '\0');
        const auto count = static_cast<UINT>(files_.size());
        std::memcpy(bytes.data(), &count, sizeof(count));
        for (std::size_t k = 0; k < files_.size(); ++k) {
            FILEDESCRIPTORW d{};
            const ShellFile& file = files_[k];
            d.dwFlags = FD_ATTRIBUTES | FD_PROGRESSUI | FD_UNICODE;
            if (file.folder) {
                d.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
            } else {
                const auto size =
                    static_cast<std::uint64_t>(std::max(plan_.rows[file.row].Size, 0));
                d.dwFlags |= FD_FILESIZE;
                d.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
                d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
                d.nFileSizeLow = static_cast<DWORD>(size);
            }
            file.name.copy(d.cFileName, MAX_PATH - 1);
            std::memcpy(bytes.data() + offsetof(FILEGROUPDESCRIPTORW, fgd) +
                            k * sizeof(FILEDESCRIPTORW),
                        &d, sizeof(d));
        }
        return bytes;
    }

    // A small entry read whole, for a target that takes no stream.
    HRESULT WholeEntry(archive::EntryStream& stream, STGMEDIUM* medium) {
        std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
        std::size_t got = 0;
        const archive::Status status = stream.ReadAt(0, bytes.data(), bytes.size(), got);
        if (status != archive::Status::Ok || got != bytes.size()) {
            if (report_) {
                report_->failed.push_back(archive::StatusLine(
                    status != archive::Status::Ok ? status : archive::Status::ReadFailed,
                    archive::ShownName(stream.Row())));
            }
            return STG_E_READFAULT;
        }
        return Global(bytes, medium);
    }

    archive::ExtractPlan plan_;
    std::vector<ShellFile> files_;
    ShellData shell_;
    StreamMaker streams_;
    std::shared_ptr<DragReport> report_;
    CLIPFORMAT descriptor_, contents_, effect_;
};

} // namespace

ShellFiles DescribeShellFiles(const archive::ExtractPlan& plan) {
    ShellFiles shell;
    std::set<std::string> folders;
    for (std::size_t j = 0; j < plan.rows.size(); ++j) {
        const std::string& output = j < plan.outputs.size() ? plan.outputs[j] : std::string();
        // One 1252 byte is one UTF-16 unit, so the byte positions of "/" hold for both.
        std::wstring name = archive::WideFromCp1252(output);
        if (output.empty() || name.size() >= MAX_PATH) {
            shell.leftOut.push_back(j);
            continue;
        }
        std::replace(name.begin(), name.end(), L'/', L'\\');
        for (std::size_t slash = output.find('/'); slash != output.npos;
             slash = output.find('/', slash + 1)) {
            if (folders.insert(output.substr(0, slash)).second) {
                shell.files.push_back({name.substr(0, slash), true, 0});
            }
        }
        shell.files.push_back({std::move(name), false, j});
    }
    return shell;
}

IDataObject* CreateEntryDataObject(archive::ExtractPlan plan, ShellFiles files, StreamMaker streams,
                                   std::shared_ptr<DragReport> report) {
    return new EntryDataObject(std::move(plan), std::move(files), std::move(streams),
                               std::move(report));
}

} // namespace tesserine::ui