// The main window's controls, menus and toolbar, built from tables, and its messages.
#include "ui/frmMain.h"

#include "ui/FolderPane.h"
#include "ui/PreviewPane.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cmath>
#include <iterator>

#include "ui/CommandIds.h"
#include "ui/ListKeys.h"
#include "ui/WindowHelpers.h"
#include "ui/frmMainTables.h"
#include "ui/res/ImageIds.h"

namespace tesserine::ui {

FrmMain::FrmMain(FrmMainOptions options) : options_(std::move(options)) {
    exitHook_ = [] { ExitProcess(0); };
}

FrmMain::~FrmMain() {
    // A run still going when the window goes is stopped, never left writing.
    Background().Stop();
    Background().Finish();
    if (Handle()) {
        DestroyWindow(Handle());
    }
}

bool FrmMain::Show() {
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TESSERINE));
    if (!icon) {
        icon = LoadIconW(nullptr, IDI_APPLICATION);
    }
    if (!RegisterClassOnce(kClassName, icon, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))) {
        return false;
    }
    // Created hidden at the design size; the load then applies the stored place and size.
    RECT frame{0, 0, static_cast<LONG>(kDesignClientWidth / 15),
               static_cast<LONG>(kDesignClientHeight / 15)};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, TRUE, 0);
    if (!Create(0, kClassName, L"Tesserine", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                nullptr)) {
        return false;
    }
    Load();
    ShowWindow(Handle(), startMaximized_ ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    UpdateWindow(Handle());
    return true;
}

bool FrmMain::TranslateAccelerators(MSG& msg) {
    if (!Handle()) {
        return false;
    }
    if (FindKeys(msg) || MoveFocusOnTab(msg)) {
        return true;
    }
    // Disabling the list for the run leaves no focus, and then Esc comes to the window as
    // a system key (without Alt, unlike Alt+Esc).
    const bool esc =
        msg.wParam == VK_ESCAPE &&
        (msg.message == WM_KEYDOWN || (msg.message == WM_SYSKEYDOWN && !(msg.lParam & (1 << 29))));
    if (ExtractRunning() && esc && (msg.hwnd == Handle() || IsChild(Handle(), msg.hwnd))) {
        StopExtraction();
        return true;
    }
    if ((esc && (FilterEscape(msg) || ComparisonEscape(msg))) || FilterShortcut(msg)) {
        return true;
    }
    return accelerators_ && TranslateAcceleratorW(Handle(), accelerators_.get(), &msg);
}

bool FrmMain::MoveFocusOnTab(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || !lstFiles_ || !cmbRecent_) {
        return false;
    }
    const bool inList = msg.hwnd == lstFiles_;
    const bool inBox = msg.hwnd == cmbRecent_ || IsChild(cmbRecent_, msg.hwnd);
    HWND tree = FolderTreeShown() ? FolderTreeWindow() : nullptr;
    const bool inTree = tree && msg.hwnd == tree;
    if (!inList && !inBox && !inTree) {
        return false;
    }
    // The address bar, the folder tree while shown, the list, round; Shift+Tab backwards.
    HWND edit = reinterpret_cast<HWND>(SendMessageW(cmbRecent_, CBEM_GETEDITCONTROL, 0, 0));
    HWND box = edit ? edit : cmbRecent_;
    const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    HWND target = inList  ? (back && tree ? tree : box)
                  : inBox ? (!back && tree ? tree : lstFiles_)
                          : (back ? box : lstFiles_);
    if (IsWindowVisible(target) && IsWindowEnabled(target)) {
        SetFocus(target);
        if (target == edit) {
            SendMessageW(edit, EM_SETSEL, 0, -1);
        }
    }
    return true;
}

void FrmMain::ExitProgram() {
    if (!ResolvePendingChanges([this] { ExitProgram(); })) {
        return;
    }
    StopExtractionAndWait();
    if (exitHook_) {
        exitHook_();
    }
}

bool FrmMain::OnCreate(LRESULT& result) {
    UpdateDpi();
    CreateMenus();
    CreateAccelerators();
    CreateImageLists();
    CreateCoolBar();
    CreateFileList();
    filter_.Create(Handle(), reinterpret_cast<HFONT>(SendMessageW(lstFiles_, WM_GETFONT, 0, 0)),
                   IDC_FILTERBOX, IDC_FILTERCLOSE);
    CreateStatusBar();
    CreateProgressBar();
    CreatePreviewPane();
    CreateFolderTree();
    CreateComparedPreview();
    AttachImageLists();
    // Placed by the layout pass; shown only while a run works.
    cmdCancel_ =
        CreateChild(Handle(), WC_BUTTONW, L"Cancel", WS_CLIPSIBLINGS | BS_PUSHBUTTON,
                    RECT{0, 0, TwipsToPixelsX(kCancelWidth), TwipsToPixelsY(300)}, IDC_CMDCANCEL);
    SendMessageW(cmdCancel_, WM_SETFONT,
                 static_cast<WPARAM>(SendMessageW(statusBar_, WM_GETFONT, 0, 0)), FALSE);
    InstallGestureHooks();
    result = 0;
    return true;
}

void FrmMain::CreateMenus() {
    menuBar_ = CreateMenu();
    HMENU parents[4] = {menuBar_, nullptr, nullptr, nullptr};
    for (std::size_t i = 0; i < std::size(kMenuBar); ++i) {
        const MenuEntry& entry = kMenuBar[i];
        HMENU parent = parents[entry.depth];
        bool hasChildren = i + 1 < std::size(kMenuBar) && kMenuBar[i + 1].depth > entry.depth;
        if (hasChildren) {
            HMENU sub = CreatePopupMenu();
            AppendMenuW(parent, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub),
                        entry.caption);
            parents[entry.depth + 1] = sub;
            if (entry.id == IDM_TOOLBARS) {
                mnuToolbars_ = sub;
            }
        } else if (entry.caption[0] == L'-' && entry.caption[1] == L'\0') {
            AppendMenuW(parent, MF_SEPARATOR, entry.id, nullptr);
        } else {
            std::wstring text = entry.caption;
            if (entry.shortcutText) {
                text += L'\t';
                text += entry.shortcutText;
            }
            AppendMenuW(parent, MF_STRING, entry.id, text.c_str());
        }
    }
    SetMenu(Handle(), menuBar_);
}

void FrmMain::CreateAccelerators() {
    std::vector<ACCEL> keys;
    for (const MenuEntry& entry : kMenuBar) {
        if (entry.shortcutKey) {
            keys.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | entry.shortcutModifiers),
                                 entry.shortcutKey, static_cast<WORD>(entry.id)});
        }
    }
    if (!keys.empty()) {
        accelerators_.reset(CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size())));
    }
}

namespace {

// The image size drawn for the nearest of 100, 150 and 200 %.
int ScaledImage(int base, int dpi) {
    return dpi <= 120 ? base : dpi <= 168 ? base * 3 / 2 : base * 2;
}

} // namespace

void FrmMain::CreateImageLists() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const int dpi = Dpi();
    const int button = ScaledImage(24, dpi);
    const int strip = button == 24 ? IDB_TOOLBAR : button == 36 ? IDB_TOOLBAR_36 : IDB_TOOLBAR_48;
    const int hot = button == 24   ? IDB_TOOLBAR_HOT
                    : button == 36 ? IDB_TOOLBAR_HOT_36
                                   : IDB_TOOLBAR_HOT_48;
    // Missing images leave the lists empty; the controls work without pictures.
    imlToolbar_.reset(ImageList_LoadImageW(instance, MAKEINTRESOURCEW(strip), button, 0,
                                           RGB(192, 192, 192), IMAGE_BITMAP, LR_CREATEDIBSECTION));
    imlToolbarHot_.reset(ImageList_LoadImageW(instance, MAKEINTRESOURCEW(hot), button, 0,
                                              RGB(192, 192, 192), IMAGE_BITMAP,
                                              LR_CREATEDIBSECTION));
    for (auto [list, size] : {std::pair{&imlLarge_, ScaledImage(32, dpi)},
                              std::pair{&imlSmall_, ScaledImage(16, dpi)}}) {
        list->reset(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 1));
        UniqueIcon icon(static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(IDI_ENTRY), IMAGE_ICON, size, size, 0)));
        if (*list && icon) {
            ImageList_AddIcon(list->get(), icon.get());
        }
    }
}

void FrmMain::AttachImageLists() {
    const int button = ScaledImage(24, Dpi());
    SendMessageW(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(button, button));
    SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(imlToolbar_.get()));
    SendMessageW(toolbar_, TB_SETHOTIMAGELIST, 0, reinterpret_cast<LPARAM>(imlToolbarHot_.get()));
    SendMessageW(cmbRecent_, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(imlSmall_.get()));
    ListView_SetImageList(lstFiles_, imlLarge_.get(), LVSIL_NORMAL);
    ListView_SetImageList(lstFiles_, imlSmall_.get(), LVSIL_SMALL);
}

void FrmMain::CreateCoolBar() {
    coolBar_ = CreateChild(Handle(), REBARCLASSNAMEW, nullptr,
                           WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_VARHEIGHT |
                               RBS_BANDBORDERS | CCS_NODIVIDER | CCS_TOP,
                           DesignPlace(L"CoolBar"), IDC_COOLBAR, WS_EX_TOOLWINDOW);
    REBARINFO info{};
    info.cbSize = sizeof(info);
    SendMessageW(coolBar_, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info));

    CreateToolbar();
    CreateRecentBox();

    for (const BandEntry& band : kBands) {
        REBARBANDINFOW rb{};
        rb.cbSize = sizeof(rb);
        rb.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID |
                   (band.caption ? RBBIM_TEXT : 0);
        rb.fStyle = RBBS_CHILDEDGE | RBBS_GRIPPERALWAYS;
        rb.hwndChild = band.id == 1 ? toolbar_ : cmbRecent_;
        rb.cyMinChild = TwipsToPixelsY(band.minHeight);
        rb.cxMinChild = TwipsToPixelsX(band.minWidth);
        rb.cx = TwipsToPixelsX(band.width);
        rb.wID = band.id;
        rb.lpText = const_cast<wchar_t*>(band.caption);
        SendMessageW(coolBar_, RB_INSERTBANDW, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(&rb));
    }
}

void FrmMain::CreateToolbar() {
    toolbar_ = CreateChild(coolBar_, TOOLBARCLASSNAMEW, nullptr,
                           WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                               TBSTYLE_TRANSPARENT | CCS_NORESIZE | CCS_NODIVIDER |
                               CCS_NOPARENTALIGN | CCS_ADJUSTABLE,
                           DesignPlace(L"Toolbar"), IDC_TOOLBAR);
    SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolbar_, TB_SETPARENT, reinterpret_cast<WPARAM>(Handle()), 0);
    const int button = ScaledImage(24, Dpi());
    SendMessageW(toolbar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(button, button));
    std::vector<TBBUTTON> buttons;
    for (const ToolbarEntry& entry : kToolbar) {
        buttons.push_back(ToolbarButton(entry));
    }
    SendMessageW(toolbar_, TB_ADDBUTTONSW, buttons.size(),
                 reinterpret_cast<LPARAM>(buttons.data()));
}

void FrmMain::CreateRecentBox() {
    // The height of a combo box is that of its open list: ten lines.
    RECT place = DesignPlace(L"cmbRecent");
    place.bottom = place.top + (place.bottom - place.top) * 10;
    cmbRecent_ =
        CreateChild(coolBar_, WC_COMBOBOXEXW, nullptr,
                    WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                    place, IDC_CMBRECENT);
}

void FrmMain::CreateFileList() {
    lstFiles_ = CreateChild(Handle(), WC_LISTVIEWW, nullptr,
                            WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP |
                                LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS |
                                LVS_SHAREIMAGELISTS,
                            DesignPlace(L"lstFiles"), IDC_LSTFILES, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(lstFiles_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    KeepArrowKeysQuick(lstFiles_);
    static_assert(std::size(kColumns) == archive::kColumnHeaders.size());
    int index = 0;
    for (const ColumnEntry& column : kColumns) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        c.fmt = index == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
        c.cx = TwipsToPixelsX(column.width);
        std::wstring caption = archive::WideFromCp1252(archive::kColumnHeaders[index]);
        c.pszText = caption.data();
        c.iSubItem = index;
        ListView_InsertColumn(lstFiles_, index, &c);
        ++index;
    }
    DragAcceptFiles(lstFiles_, TRUE);
}

void FrmMain::CreateStatusBar() {
    statusBar_ = CreateChild(Handle(), STATUSCLASSNAMEW, nullptr,
                             WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_SIZEGRIP,
                             DesignPlace(L"StatusBar"), IDC_STATUSBAR);
    int first = TwipsToPixelsX(kPanelWidths[0]);
    int parts[2] = {first, first + TwipsToPixelsX(kPanelWidths[1])};
    SendMessageW(statusBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
}

void FrmMain::CreateProgressBar() {
    prgExtract_ = CreateChild(Handle(), PROGRESS_CLASSW, nullptr, WS_VISIBLE | WS_CLIPSIBLINGS,
                              DesignPlace(L"prgExtract"), IDC_PRGEXTRACT);
    SendMessageW(prgExtract_, PBM_SETRANGE32, 0, 100);
    // In front of the status bar and the list.
    SetWindowPos(prgExtract_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void FrmMain::SetViewMode(int mode) {
    if (mode < 0 || mode > 3) {
        return;
    }
    viewMode_ = mode;
    ApplyListStyle();
    UpdateCommandStates();
}

void FrmMain::ApplyListStyle() {
    static constexpr DWORD kStyles[4] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
    LONG_PTR style = GetWindowLongPtrW(lstFiles_, GWL_STYLE);
    style = (style & ~static_cast<LONG_PTR>(LVS_TYPEMASK)) | kStyles[viewMode_];
    SetWindowLongPtrW(lstFiles_, GWL_STYLE, style);
    // The list view does not repaint itself for a new mode under Wine.
    InvalidateRect(lstFiles_, nullptr, TRUE);
}

void FrmMain::FocusFileList() {
    // Only within the program's own active window: never taken from another program's.
    HWND active = GetActiveWindow();
    if (lstFiles_ && IsWindowEnabled(lstFiles_) && (active == Handle() || !active)) {
        SetFocus(lstFiles_);
    }
}

std::wstring FrmMain::StatusText() const {
    return StatusBarText(statusBar_, 0);
}

bool FrmMain::BandShown(int band) const {
    REBARBANDINFOW rb{};
    rb.cbSize = sizeof(rb);
    rb.fMask = RBBIM_STYLE;
    if (!SendMessageW(coolBar_, RB_GETBANDINFOW, band, reinterpret_cast<LPARAM>(&rb))) {
        return false;
    }
    return (rb.fStyle & RBBS_HIDDEN) == 0;
}

void FrmMain::ShowBand(int band, bool shown) {
    SendMessageW(coolBar_, RB_SHOWBAND, band, shown);
    // The rebar is shown exactly when one of its bands is.
    ShowWindow(coolBar_, BandShown(0) || BandShown(1) ? SW_SHOWNA : SW_HIDE);
}

bool FrmMain::StatusBarShown() const {
    return (GetWindowLongPtrW(statusBar_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void FrmMain::ShowStatusBar(bool shown) {
    ShowWindow(statusBar_, shown ? SW_SHOWNA : SW_HIDE);
}

bool FrmMain::OnCommand(WORD id, WORD code, HWND control) {
    if (control == toolbar_ && control) {
        return DispatchToolbarButton(id);
    }
    if (control == cmbRecent_ && control) {
        return OnRecentCommand(code);
    }
    if (control && control == filter_.Box()) {
        if (code == EN_CHANGE) {
            ApplyFilter();
        }
        return true;
    }
    if (control && control == filter_.CloseButton()) {
        HideFilterBar();
        return true;
    }
    if (control == cmdCancel_ && control) {
        StopExtraction();
        return true;
    }
    if (control == nullptr && (code == 0 || code == 1)) {
        RunCommand(id);
        return true;
    }
    return false;
}

bool FrmMain::OnNotify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom == lstFiles_ &&
        (OnComparisonNotify(header, result) || OnListNotify(header, result))) {
        return true;
    }
    if (OnTreeNotify(header, result)) {
        return true;
    }
    if (header->hwndFrom == coolBar_ && header->code == RBN_HEIGHTCHANGE) {
        ArrangeControls();
        return true;
    }
    if (header->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
        if (const wchar_t* tip = ToolTipOf(static_cast<WORD>(header->idFrom))) {
            info->lpszText = const_cast<wchar_t*>(tip);
            return true;
        }
    }
    return OnCommandNotify(header, result);
}

bool FrmMain::OnSize(UINT state, int width, int height) {
    (void)width, (void)height;
    if (coolBar_) {
        SendMessageW(coolBar_, WM_SIZE, 0, 0);
    }
    if (statusBar_) {
        SendMessageW(statusBar_, WM_SIZE, 0, 0);
    }
    if (state != SIZE_MINIMIZED) {
        ArrangeControls();
    }
    return true;
}

bool FrmMain::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_CLOSE:
        // A run in progress stops before its next entry; the window closes when it has.
        if (ExtractRunning()) {
            closePending_ = true;
            StopExtraction();
            result = 0;
            return true;
        }
        if (!ResolvePendingChanges([this] { PostMessageW(Handle(), WM_CLOSE, 0, 0); })) {
            result = 0;
            return true;
        }
        Unload();
        DestroyWindow(Handle());
        result = 0;
        return true;
    case WM_SETFOCUS:
        // The file list is where the keyboard works (Enter views the current entry).
        if (lstFiles_ && IsWindowEnabled(lstFiles_)) {
            SetFocus(lstFiles_);
        }
        result = 0;
        return true;
    case kFocusListMessage:
        FocusFileList();
        result = 0;
        return true;
    case WM_QUERYENDSESSION:
        result = QueryEndSession();
        return true;
    case WM_ENDSESSION:
        if (wParam) {
            StopExtractionAndWait();
            Unload();
        }
        result = 0;
        return true;
    case WM_DESTROY:
        if (options_.quitOnDestroy) {
            PostQuitMessage(0);
        }
        return false;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == lstFiles_ && lstFiles_) {
            ShowListMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            result = 0;
            return true;
        }
        return false;
    case WM_DPICHANGED: {
        ApplyDpi(HIWORD(wParam) ? HIWORD(wParam) : 96);
        auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(Handle(), nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ArrangeControls();
        result = 0;
        return true;
    }
    default:
        return false;
    }
}

void FrmMain::OnDestroyed() {
    coolBar_ = toolbar_ = cmbRecent_ = lstFiles_ = statusBar_ = prgExtract_ = cmdCancel_ = nullptr;
    menuBar_ = mnuToolbars_ = nullptr;
}

} // namespace tesserine::ui
