#include "ui/frmAbout.h"
#include "ui/WindowHelpers.h"

#include "platform/Handles.h"
#include "platform/Prompts.h"
#include "settings/Endpoints.h"
#include "settings/modRegistry.h"
#include "ui/VersionInfo.h"
#include "ui/res/ImageIds.h"

#include <array>
#include <string>
#include <vector>

namespace tesserine::ui {

namespace {

using about::Spot;

constexpr wchar_t kLinkColoursPath[] =
    L"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Settings";

enum ControlId : int {
    kLogo = 1001,
    kVersion,
    kBullet1,
    kBullet2,
    kWebLink,
    kMailLink,
    kDonate,
};

enum class FontKind { Dialog, Bold, Link, LinkUnderlined, Bullet };

// One row of the layout, in pixels at 96 dots per inch.
struct Placement {
    int id;
    const wchar_t* windowClass;
    DWORD style;
    int left, top, width, height;
    bool sizedToText;
    FontKind font;
    Spot spot;
};

constexpr int kClientWidth = 321;
constexpr int kClientHeight = 175;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const std::array<Placement, 8> kLayout = {{
    {kLogo, L"STATIC", kChild | SS_OWNERDRAW | SS_NOTIFY, 8, 8, 304, 104, false, FontKind::Dialog,
     Spot::Logo},
    {kVersion, L"STATIC", kChild | SS_NOTIFY, 8, 120, 69, 13, true, FontKind::Bold, Spot::Version},
    {IDOK, L"BUTTON", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 227, 119, 84, 23, false,
     FontKind::Dialog, Spot::Ok},
    {kBullet1, L"STATIC", kChild | SS_NOTIFY, 16, 131, 10, 23, true, FontKind::Bullet,
     Spot::Bullet},
    {kWebLink, L"STATIC", kChild | SS_NOTIFY, 32, 136, 102, 13, true, FontKind::Link,
     Spot::WebLink},
    {kDonate, L"BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON, 228, 144, 83, 23, false,
     FontKind::Bold, Spot::Donate},
    {kBullet2, L"STATIC", kChild | SS_NOTIFY, 16, 147, 10, 23, true, FontKind::Bullet,
     Spot::Bullet},
    {kMailLink, L"STATIC", kChild | SS_NOTIFY, 32, 152, 112, 13, true, FontKind::Link,
     Spot::MailLink},
}};

using Font = UniqueFont;

// Point sizes in hundredths, as the fonts are given.
Font MakeFont(const wchar_t* face, int hundredthPoints, int dpi, bool bold, bool underline) {
    LOGFONTW font{};
    font.lfHeight = -MulDiv(hundredthPoints, dpi, 7200);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfUnderline = underline;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return Font(CreateFontIndirectW(&font));
}

class AboutBox {
public:
    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Load();
    void CreateFonts();
    void PlaceControls();
    void CentreOverOwner();
    void ApplyLinks(const about::LinkState& next);
    std::wstring ControlText(int id) const;
    bool OnSetCursor(HWND over, UINT hitTest, UINT mouseMessage);
    bool OnCommand(WORD id, WORD code);
    void DrawLogo(const DRAWITEMSTRUCT& item) const;
    HFONT FontFor(FontKind kind) const;
    const Placement* PlacementOf(HWND control) const;

    HWND dialog_ = nullptr;
    int dpi_ = 96;
    about::LinkColours colours_{};
    about::LinkState links_{};
    Font bold_, link_, linkUnderlined_, bullet_;
    HFONT dialogFont_ = nullptr;
    Font messageFont_;
    HBITMAP logo_ = nullptr;
    HCURSOR hand_ = nullptr;
};

int Scale(int pixels, int dpi) {
    return MulDiv(pixels, dpi, 96);
}

INT_PTR CALLBACK AboutBox::Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        reinterpret_cast<AboutBox*>(lParam)->dialog_ = dialog;
    }
    auto* box = reinterpret_cast<AboutBox*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return box ? box->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR AboutBox::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Load();
        SetFocus(GetDlgItem(dialog_, IDOK));
        return FALSE;
    case WM_SETCURSOR:
        if (OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam))) {
            SetWindowLongPtrW(dialog_, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    case WM_CTLCOLORSTATIC: {
        const Placement* place = PlacementOf(reinterpret_cast<HWND>(lParam));
        if (!place || (place->id != kWebLink && place->id != kMailLink)) {
            return FALSE;
        }
        HDC dc = reinterpret_cast<HDC>(wParam);
        const about::Link& link = place->id == kWebLink ? links_.web : links_.mail;
        SetTextColor(dc, link.colour);
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DRAWITEM:
        if (wParam == kLogo) {
            DrawLogo(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam));
    case WM_DESTROY:
        if (logo_) {
            DeleteObject(logo_);
            logo_ = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void AboutBox::Load() {
    dpi_ = WindowDpi(dialog_);

    colours_ = about::ChooseLinkColours(
        settings::ReadRegistryValue(kLinkColoursPath, L"Anchor Color"),
        settings::ReadRegistryValue(kLinkColoursPath, L"Anchor Color Hover"));

    const ProgramVersion version = ReadProgramVersion();
    SetWindowTextW(dialog_, (L"About " + version.title).c_str());

    HINSTANCE instance = GetModuleHandleW(nullptr);
    logo_ = static_cast<HBITMAP>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDB_LOGO), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    hand_ = LoadCursorW(instance, MAKEINTRESOURCEW(IDC_POINTING_HAND));
    if (!hand_) {
        hand_ = LoadCursorW(nullptr, IDC_HAND);
    }

    CreateFonts();
    PlaceControls();
    SetDlgItemTextW(dialog_, kVersion, FormatVersionLine(version).c_str());
    SetDlgItemTextW(dialog_, kWebLink, kWebSiteAddress);
    SetDlgItemTextW(dialog_, kMailLink, kSupportMailAddress);
    SetDlgItemTextW(dialog_, IDOK, L"OK");
    SetDlgItemTextW(dialog_, kDonate, L"&Donate!");
    SetDlgItemTextW(dialog_, kBullet1, L"\u2022");
    SetDlgItemTextW(dialog_, kBullet2, L"\u2022");
    ApplyLinks(about::ResetLinks(colours_));
    PlaceControls(); // the labels sized to their texts, now that they have them
    SendMessageW(dialog_, DM_SETDEFID, IDOK, 0);
    CentreOverOwner();
}

void AboutBox::CreateFonts() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        messageFont_ = Font(CreateFontIndirectW(&metrics.lfMessageFont));
    }
    dialogFont_ = messageFont_.get() ? messageFont_.get()
                                     : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    bold_ = MakeFont(L"MS Sans Serif", 825, dpi_, true, false);
    link_ = MakeFont(L"MS Sans Serif", 825, dpi_, false, false);
    linkUnderlined_ = MakeFont(L"MS Sans Serif", 825, dpi_, false, true);
    bullet_ = MakeFont(L"Verdana", 1425, dpi_, false, false);
}

HFONT AboutBox::FontFor(FontKind kind) const {
    switch (kind) {
    case FontKind::Bold:
        return bold_.get();
    case FontKind::Link:
        return link_.get();
    case FontKind::LinkUnderlined:
        return linkUnderlined_.get();
    case FontKind::Bullet:
        return bullet_.get();
    case FontKind::Dialog:
        break;
    }
    return dialogFont_;
}

std::wstring AboutBox::ControlText(int id) const {
    return WindowText(GetDlgItem(dialog_, id));
}

// Creates the controls on the first pass; every pass sizes the labels to their texts.
void AboutBox::PlaceControls() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const Placement& place : kLayout) {
        HWND control = GetDlgItem(dialog_, place.id);
        if (!control) {
            control = CreateWindowExW(place.id == kLogo ? WS_EX_CLIENTEDGE : 0, place.windowClass,
                                      L"", place.style, 0, 0, 0, 0, dialog_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)),
                                      instance, nullptr);
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(place.font)), FALSE);
        }
        int width = Scale(place.width, dpi_);
        int height = Scale(place.height, dpi_);
        if (place.sizedToText && GetWindowTextLengthW(control) > 0) {
            ScopedGetDC dc(control);
            ScopedSelectObject font(
                dc.get(), reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
            std::wstring text = ControlText(place.id);
            SIZE extent{};
            GetTextExtentPoint32W(dc.get(), text.c_str(), int(text.size()), &extent);
            width = extent.cx;
            height = extent.cy;
        }
        SetWindowPos(control, nullptr, Scale(place.left, dpi_), Scale(place.top, dpi_), width,
                     height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void AboutBox::CentreOverOwner() {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE));
    RECT frame{0, 0, Scale(kClientWidth, dpi_), Scale(kClientHeight, dpi_)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;

    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND owner = GetWindow(dialog_, GW_OWNER);
    if (owner && !IsIconic(owner)) {
        GetWindowRect(owner, &area);
    }
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    SetWindowPos(dialog_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void AboutBox::ApplyLinks(const about::LinkState& next) {
    const about::LinkState previous = links_;
    links_ = next;
    const struct {
        int id;
        about::Link before, after;
    } links[] = {{kWebLink, previous.web, next.web}, {kMailLink, previous.mail, next.mail}};
    for (const auto& link : links) {
        HWND control = GetDlgItem(dialog_, link.id);
        HFONT font = link.after.underlined ? linkUnderlined_.get() : link_.get();
        if (reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)) != font) {
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        } else if (link.after.colour != link.before.colour) {
            InvalidateRect(control, nullptr, TRUE);
        }
    }
}

const Placement* AboutBox::PlacementOf(HWND control) const {
    if (!control || GetParent(control) != dialog_) {
        return nullptr;
    }
    const int id = GetDlgCtrlID(control);
    for (const Placement& place : kLayout) {
        if (place.id == id) {
            return &place;
        }
    }
    return nullptr;
}

// Every mouse move over the box's client area or a control comes here first.
bool AboutBox::OnSetCursor(HWND over, UINT hitTest, UINT mouseMessage) {
    const Placement* place = PlacementOf(over);
    if (mouseMessage == WM_MOUSEMOVE && hitTest == HTCLIENT) {
        if (over == dialog_) {
            ApplyLinks(about::MouseMoved(links_, Spot::Form, colours_));
        } else if (place) {
            ApplyLinks(about::MouseMoved(links_, place->spot, colours_));
        }
    }
    if (place && (place->id == kWebLink || place->id == kMailLink) && hand_) {
        SetCursor(hand_);
        return true;
    }
    return false;
}

bool AboutBox::OnCommand(WORD id, WORD code) {
    switch (id) {
    case IDOK:
    case IDCANCEL:
        EndDialog(dialog_, id);
        return true;
    case kWebLink:
        if (code == STN_CLICKED) {
            CurrentPrompts().ShellOpen(dialog_, ControlText(kWebLink));
        }
        return true;
    case kMailLink:
        if (code == STN_CLICKED) {
            CurrentPrompts().ShellOpen(dialog_, L"mailto:" + ControlText(kMailLink));
        }
        return true;
    case kDonate:
        if (code == BN_CLICKED) {
            CurrentPrompts().ShellOpen(dialog_, kDonatePage);
        }
        return true;
    default:
        return false;
    }
}

void AboutBox::DrawLogo(const DRAWITEMSTRUCT& item) const {
    const RECT& r = item.rcItem;
    if (!logo_) {
        FillRect(item.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    BITMAP info{};
    GetObjectW(logo_, sizeof info, &info);
    UniqueMemoryDC source(CreateCompatibleDC(item.hDC));
    ScopedSelectObject picture(source.get(), logo_);
    SetStretchBltMode(item.hDC, HALFTONE);
    StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, source.get(), 0, 0,
               info.bmWidth, info.bmHeight, SRCCOPY);
}

// An empty dialog template; the controls are placed in pixels when it loads.
std::vector<WORD> AboutTemplate() {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
    header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    header->dwExtendedStyle = WS_EX_DLGMODALFRAME;
    header->cx = 214;
    header->cy = 114;
    words.push_back(0); // no menu
    words.push_back(0); // the dialog class
    for (const wchar_t* c = L"About..."; *c; ++c) {
        words.push_back(static_cast<WORD>(*c));
    }
    words.push_back(0);
    return words;
}

} // namespace

void ShowAbout(HWND owner) {
    AboutBox box;
    std::vector<WORD> dialogTemplate = AboutTemplate();
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                            reinterpret_cast<const DLGTEMPLATE*>(dialogTemplate.data()), owner,
                            AboutBox::Procedure, reinterpret_cast<LPARAM>(&box));
}

} // namespace tesserine::ui
