#include "ui/modComDlg.h"

#include <commctrl.h>
#include <commdlg.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/Handles.h"

namespace tesserine::ui::modComDlg {

namespace {

constexpr DWORD kOpenFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                             OFN_CREATEPROMPT | OFN_EXPLORER | OFN_NODEREFERENCELINKS |
                             OFN_LONGNAMES;
static_assert(kOpenFlags == 0x00383804);
constexpr size_t kOpenBufferLength = 2048;

// COM for the shell's browser, balanced on every path; a thread already in another
// apartment keeps it.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT result_;
};

// A shell item list, returned to the task allocator when it goes.
using ItemList = Unique<PIDLIST_ABSOLUTE, &CoTaskMemFree>;

// True when the folder (or, for a root such as C:\, something inside it) is there. A drive
// that is not ready fails quietly instead of asking the user.
bool FolderExists(const std::wstring& folder) {
    std::wstring pattern = folder;
    if (pattern.ends_with(L'\\')) {
        pattern += L'*';
    }
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    WIN32_FIND_DATAW found;
    UniqueFind search(FindFirstFileW(pattern.c_str(), &found));
    SetThreadErrorMode(previousMode, nullptr);
    return static_cast<bool>(search);
}

// The folder itself, or the nearest folder above it that still exists; empty for none.
std::wstring ExistingFolderOrParent(std::wstring folder) {
    while (folder.size() >= 2 && !FolderExists(folder)) {
        std::size_t slash = folder.find_last_of(L'\\', folder.size() - 2);
        if (slash == std::wstring::npos) {
            return {};
        }
        // A drive's root keeps its backslash.
        folder.resize(slash < 3 ? slash + 1 : slash);
    }
    return folder.size() >= 2 ? folder : std::wstring();
}

// The folder's item list below the computer's drives, where the browser's tree is. Wine
// parses a path of its Z: drive into its own Unix namespace, outside that tree, so a
// path alone selects nothing there.
ItemList ItemUnderDrives(PIDLIST_ABSOLUTE drives, const std::wstring& folder) {
    ComPtr<IShellFolder> desktop;
    ComPtr<IShellFolder> computer;
    if (!drives || FAILED(SHGetDesktopFolder(reinterpret_cast<IShellFolder**>(desktop.out()))) ||
        FAILED(desktop->BindToObject(drives, nullptr, IID_IShellFolder, computer.out()))) {
        return {};
    }
    std::wstring name = folder;
    PIDLIST_RELATIVE relative = nullptr;
    if (FAILED(computer->ParseDisplayName(nullptr, nullptr, name.data(), nullptr, &relative,
                                          nullptr))) {
        return {};
    }
    ItemList combined(ILCombine(drives, relative));
    CoTaskMemFree(relative);
    return combined;
}

struct Preselection {
    std::wstring folder;
    ItemList item; // preferred where there is one
};

// The folder of the browser that is open; null while none is.
const Preselection* g_preselection = nullptr;
constexpr UINT_PTR kKeepSelectionTimer = 0x7e51;
constexpr UINT kKeepSelectionPeriod = 100; // ms

bool HasSelection(HWND browser) {
    HWND tree = FindWindowExW(browser, nullptr, WC_TREEVIEWW, nullptr);
    return !tree || TreeView_GetSelection(tree) != nullptr;
}

// By item list first; by path where that selected nothing.
void Select(HWND browser, const Preselection& wanted) {
    if (wanted.item) {
        SendMessageW(browser, BFFM_SETSELECTIONW, FALSE,
                     reinterpret_cast<LPARAM>(wanted.item.get()));
    }
    if (!wanted.item || !HasSelection(browser)) {
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE,
                     reinterpret_cast<LPARAM>(wanted.folder.c_str()));
    }
}

// Wine's browser at times shows nothing selected once it has opened, although the
// selection was set (at 144 dpi above all); with nothing selected its OK answers the
// Desktop. A tree without a selection gets the folder again while the browser is open.
void CALLBACK KeepSelection(HWND browser, UINT, UINT_PTR, DWORD) {
    if (g_preselection && !HasSelection(browser)) {
        Select(browser, *g_preselection);
    }
}

int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        Select(browser, *reinterpret_cast<const Preselection*>(data));
        SetTimer(browser, kKeepSelectionTimer, kKeepSelectionPeriod, KeepSelection);
    }
    return 0;
}

// The open dialog's record and the texts it points to, kept for the process.
struct OpenRecord {
    OPENFILENAMEW record{};
    std::wstring filter;
    std::wstring title;
    std::wstring initialFolder;
    std::wstring file;
    std::wstring fileTitle;
};

OpenRecord& Record() {
    static OpenRecord open;
    return open;
}

HHOOK g_dialogHook = nullptr;

void RemoveDialogHook() {
    if (g_dialogHook) {
        UnhookWindowsHookEx(g_dialogHook);
        g_dialogHook = nullptr;
    }
}

// Centres the first window the thread activates (the open dialog) and removes itself.
LRESULT CALLBACK CenterOnScreenHook(int code, WPARAM wParam, LPARAM) {
    if (code != HCBT_ACTIVATE) {
        return 0;
    }
    HWND window = reinterpret_cast<HWND>(wParam);
    RECT rect;
    if (GetWindowRect(window, &rect)) {
        POINT origin = CentredOrigin(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                     rect.right - rect.left, rect.bottom - rect.top);
        SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RemoveDialogHook();
    return 0;
}

const wchar_t* TextOrNull(const std::wstring& text) {
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

std::wstring NormaliseInitialFolder(const std::wstring& folder) {
    const size_t n = folder.size();
    if (n < 2) {
        return folder;
    }
    if (folder.back() == L'\\') {
        return n > 3 ? folder.substr(0, n - 1) : folder;
    }
    return n < 3 ? folder + L'\\' : folder;
}

std::wstring BrowseForFolder(const std::wstring& prompt, const std::wstring& initialFolder,
                             HWND owner) {
    ComApartment com;
    PIDLIST_ABSOLUTE drives = nullptr;
    SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, &drives);
    ItemList root(drives);

    // So that OK means the folder the user saw last: a folder since removed gives way to
    // the nearest one above it.
    Preselection wanted;
    const std::wstring normalised = NormaliseInitialFolder(initialFolder);
    if (normalised.size() >= 2) {
        wanted.folder = ExistingFolderOrParent(normalised);
    }
    const bool preselect = !wanted.folder.empty();
    if (preselect) {
        wanted.item = ItemUnderDrives(root.get(), wanted.folder);
    }

    wchar_t displayName[MAX_PATH + 1] = {};
    BROWSEINFOW info{};
    info.hwndOwner = owner ? owner : GetActiveWindow();
    info.pidlRoot = root.get();
    info.pszDisplayName = displayName;
    info.lpszTitle = prompt.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    if (preselect) {
        info.lpfn = BrowseCallback;
        info.lParam = reinterpret_cast<LPARAM>(&wanted);
    }

    g_preselection = preselect ? &wanted : nullptr;
    ItemList chosen(SHBrowseForFolderW(&info));
    g_preselection = nullptr;
    // Only a folder of the tree the user saw: Wine answers the Desktop when nothing was
    // selected, which lies outside the drives.
    if (!chosen || (root && !ILIsParent(root.get(), chosen.get(), FALSE))) {
        return {};
    }
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(chosen.get(), path)) {
        return {};
    }
    return path;
}

OpenDialogResult SplitOpenAnswer(const std::wstring& buffer, size_t fileOffset) {
    OpenDialogResult result;
    fileOffset = std::min(fileOffset, buffer.size());
    size_t end = buffer.find(L'\0', fileOffset);
    if (end == std::wstring::npos) {
        end = buffer.size();
    }
    result.FolderPath = buffer.substr(0, fileOffset);
    result.FileNames.push_back(buffer.substr(fileOffset, end - fileOffset));
    result.FileCount = 1;
    result.Cancelled = false;
    return result;
}

OpenDialogResult ShowOpenDialog(HWND owner, const OpenDialogRequest& request) {
    OpenRecord& open = Record();
    OPENFILENAMEW& ofn = open.record;

    open.filter = request.Filter;
    while (!open.filter.empty() && !open.filter.ends_with(std::wstring_view(L"\0\0", 2))) {
        open.filter.push_back(L'\0');
    }
    open.title = request.Title;
    open.initialFolder = request.InitialFolder;
    ofn.lpstrFilter = TextOrNull(open.filter);
    ofn.lpstrTitle = TextOrNull(open.title);
    ofn.lpstrInitialDir = TextOrNull(open.initialFolder);

    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = owner;
    // Room for many names when several may be chosen.
    open.file.assign(request.MultiSelect ? kOpenBufferLength * 32 : kOpenBufferLength, L'\0');
    ofn.lpstrFile = open.file.data();
    ofn.nMaxFile = static_cast<DWORD>(open.file.size());
    open.fileTitle.assign(kOpenBufferLength, L'\0');
    ofn.lpstrFileTitle = open.fileTitle.data();
    ofn.nMaxFileTitle = static_cast<DWORD>(open.fileTitle.size());
    if (ofn.Flags == 0) {
        ofn.Flags = kOpenFlags;
    }
    ofn.Flags = request.MultiSelect ? ofn.Flags | OFN_ALLOWMULTISELECT
                                    : ofn.Flags & ~static_cast<DWORD>(OFN_ALLOWMULTISELECT);

    // A hook left from a dialog that never showed goes first; this one must not outlive
    // the call either, or it would move some unrelated window later.
    RemoveDialogHook();
    HINSTANCE instance =
        owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)) : nullptr;
    g_dialogHook = SetWindowsHookExW(WH_CBT, CenterOnScreenHook, instance, GetCurrentThreadId());
    const BOOL chosen = GetOpenFileNameW(&ofn);
    RemoveDialogHook();

    if (!chosen) {
        return {};
    }
    // Several files: the folder, then each name, each closed by a NUL.
    if (request.MultiSelect && ofn.nFileOffset > 0 && open.file[ofn.nFileOffset - 1] == L'\0') {
        OpenDialogResult result;
        result.FolderPath = open.file.substr(0, ofn.nFileOffset - 1);
        if (!result.FolderPath.ends_with(L'\\')) {
            result.FolderPath += L'\\';
        }
        for (std::size_t at = ofn.nFileOffset; at < open.file.size() && open.file[at];) {
            const std::size_t end = open.file.find(L'\0', at);
            result.FileNames.push_back(open.file.substr(at, end - at));
            at = end == std::wstring::npos ? open.file.size() : end + 1;
        }
        result.FileCount = static_cast<short>(result.FileNames.size());
        result.Cancelled = false;
        return result;
    }
    return SplitOpenAnswer(open.file, ofn.nFileOffset);
}

std::wstring ShowSaveDialog(HWND owner, const SaveDialogRequest& request) {
    std::wstring filter = request.Filter;
    while (!filter.empty() && !filter.ends_with(std::wstring_view(L"\0\0", 2))) {
        filter.push_back(L'\0');
    }
    std::wstring file = request.FileName;
    file.resize(std::max<size_t>(file.size() + 1, kOpenBufferLength), L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = TextOrNull(filter);
    ofn.lpstrTitle = TextOrNull(request.Title);
    ofn.lpstrInitialDir = TextOrNull(request.InitialFolder);
    ofn.lpstrDefExt = TextOrNull(request.DefaultExtension);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_EXPLORER |
                OFN_NODEREFERENCELINKS | OFN_LONGNAMES | OFN_NOCHANGEDIR;

    RemoveDialogHook();
    HINSTANCE instance =
        owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)) : nullptr;
    g_dialogHook = SetWindowsHookExW(WH_CBT, CenterOnScreenHook, instance, GetCurrentThreadId());
    const BOOL chosen = GetSaveFileNameW(&ofn);
    RemoveDialogHook();
    if (!chosen) {
        return {};
    }
    return std::wstring(file.c_str());
}

POINT CentredOrigin(int screenWidth, int screenHeight, int width, int height) {
    // lrint rounds halves to the even neighbour in the default rounding mode.
    return {static_cast<LONG>(std::lrint(screenWidth / 2.0 - width / 2.0)),
            static_cast<LONG>(std::lrint(screenHeight / 2.0 - height / 2.0))};
}

DWORD CurrentFilterIndex() {
    return Record().record.nFilterIndex;
}

} // namespace tesserine::ui::modComDlg
