#include "ui/frmVerify.h"

#include <commctrl.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "ui/Window.h"
#include "ui/WindowHelpers.h"

namespace tesserine::ui {
namespace {

using archive::Severity;

struct Row {
    Severity severity;
    std::int64_t index;
    std::wstring cells[3]; // Severity, Entry, Finding
};

constexpr const wchar_t* kHeadings[3] = {L"Severity", L"Entry", L"Finding"};
constexpr int kColumnWidths[3] = {70, 190, 420}; // at 96 dots per inch

const wchar_t* SeverityCell(Severity s) {
    return s == Severity::Error ? L"Error" : s == Severity::Warning ? L"Warning" : L"Note";
}

class FrmVerify : public Window {
public:
    FrmVerify(const archive::VerifyResult& result, std::wstring closing)
        : closing_(std::move(closing)) {
        for (const auto& f : result.findings) {
            Row row{f.severity, f.index, {}};
            row.cells[0] = SeverityCell(f.severity);
            row.cells[1] = f.index < 0
                               ? L"(archive)"
                               : std::to_wstring(f.index) + L" " + archive::WideFromCp1252(f.entry);
            row.cells[2] = archive::WideFromCp1252(f.text);
            rows_.push_back(std::move(row));
        }
    }

protected:
    bool OnCreate(LRESULT& result) override {
        result = 0;
        dpi_ = WindowDpi(Handle());
        HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        list_ = Child(WC_LISTVIEWW, L"",
                      LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                      kVerifyListId);
        ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
        for (int c = 0; c < 3; ++c) {
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = const_cast<wchar_t*>(kHeadings[c]);
            column.cx = Scaled(kColumnWidths[c]);
            ListView_InsertColumn(list_, c, &column);
        }
        ListView_SetItemCountEx(list_, static_cast<int>(rows_.size()), 0);
        copy_ = Child(L"BUTTON", L"&Copy", BS_PUSHBUTTON | WS_TABSTOP, kVerifyCopyId);
        SendMessageW(copy_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        status_ = Child(STATUSCLASSNAMEW, L"", SBARS_SIZEGRIP, kVerifyStatusId);
        SetPanelText(status_, 0, closing_);
        return true;
    }

    bool OnSize(UINT, int width, int height) override {
        SendMessageW(status_, WM_SIZE, 0, 0);
        RECT bar{};
        GetWindowRect(status_, &bar);
        const int margin = Scaled(6), buttonWidth = Scaled(80), buttonHeight = Scaled(24);
        const int bottom = height - (bar.bottom - bar.top);
        const int buttonTop = bottom - margin - buttonHeight;
        MoveWindow(list_, 0, 0, width, std::max(0, buttonTop - margin), TRUE);
        MoveWindow(copy_, width - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight, TRUE);
        return true;
    }

    bool OnCommand(WORD id, WORD, HWND) override {
        if (id == kVerifyCopyId) {
            PutOnClipboard(Handle(), Text());
            return true;
        }
        return false;
    }

    bool OnNotify(NMHDR* header, LRESULT& result) override {
        if (header->hwndFrom != list_) {
            return false;
        }
        result = 0;
        switch (header->code) {
        case LVN_GETDISPINFOW: {
            auto* item = &reinterpret_cast<NMLVDISPINFOW*>(header)->item;
            if ((item->mask & LVIF_TEXT) && item->iItem >= 0 &&
                static_cast<std::size_t>(item->iItem) < rows_.size() && item->iSubItem >= 0 &&
                item->iSubItem < 3) {
                const std::wstring& text = rows_[item->iItem].cells[item->iSubItem];
                lstrcpynW(item->pszText, text.c_str(), item->cchTextMax);
            }
            return true;
        }
        case LVN_COLUMNCLICK:
            SortBy(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
            return true;
        case LVN_KEYDOWN:
            if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == 'C' &&
                (GetKeyState(VK_CONTROL) & 0x8000)) {
                PutOnClipboard(Handle(), Text());
            }
            return true;
        default:
            return false;
        }
    }

    void OnDestroyed() override { delete this; }

private:
    // Placed by OnSize.
    HWND Child(const wchar_t* className, const wchar_t* text, DWORD style, WORD id) {
        return CreateChild(Handle(), className, text, WS_VISIBLE | style, RECT{}, id);
    }
    int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

    // A second click on the same heading turns the order around.
    void SortBy(int column) {
        ascending_ = column == sortColumn_ ? !ascending_ : true;
        sortColumn_ = column;
        auto key = [column](const Row& r) {
            return column == 0   ? std::make_tuple(int(r.severity), r.index, std::wstring())
                   : column == 1 ? std::make_tuple(0, r.index, std::wstring())
                                 : std::make_tuple(0, std::int64_t(0), r.cells[2]);
        };
        std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
            return ascending_ ? key(a) < key(b) : key(b) < key(a);
        });
        InvalidateRect(list_, nullptr, TRUE);
    }

    // The headings, one tab-separated line per row as shown, and the closing line.
    std::wstring Text() const {
        std::wstring text =
            std::wstring(kHeadings[0]) + L"\t" + kHeadings[1] + L"\t" + kHeadings[2] + L"\r\n";
        for (const Row& row : rows_) {
            text += row.cells[0] + L"\t" + row.cells[1] + L"\t" + row.cells[2] + L"\r\n";
        }
        return text + closing_ + L"\r\n";
    }

    std::vector<Row> rows_;
    std::wstring closing_;
    HWND list_ = nullptr;
    HWND copy_ = nullptr;
    HWND status_ = nullptr;
    int dpi_ = 96;
    int sortColumn_ = -1;
    bool ascending_ = true;
};

BOOL CALLBACK CloseReport(HWND window, LPARAM owner) {
    wchar_t name[64] = {};
    if (GetWindow(window, GW_OWNER) == reinterpret_cast<HWND>(owner) &&
        GetClassNameW(window, name, static_cast<int>(std::size(name))) &&
        lstrcmpW(name, kVerifyClassName) == 0) {
        DestroyWindow(window);
    }
    return TRUE;
}

} // namespace

HWND ShowVerifyReport(HWND owner, const std::wstring& archiveName,
                      const archive::VerifyResult& result, const std::wstring& closing) {
    EnumThreadWindows(GetCurrentThreadId(), CloseReport, reinterpret_cast<LPARAM>(owner));
    if (!Window::RegisterClassOnce(kVerifyClassName, nullptr,
                                   reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))) {
        return nullptr;
    }
    auto* report = new FrmVerify(result, closing);
    const int dpi = WindowDpi(owner);
    HWND window = report->Create(0, kVerifyClassName, (L"Verify - " + archiveName).c_str(),
                                 WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 MulDiv(720, dpi, 96), MulDiv(420, dpi, 96), owner, nullptr);
    if (window == nullptr) {
        delete report;
        return nullptr;
    }
    ShowWindow(window, SW_SHOW);
    return window;
}

} // namespace tesserine::ui
