#include "ui/frmAbout.h"

#include "DialogDriver.h"
#include "platform/Prompts.h"
#include "settings/Endpoints.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tesserine::ui {
namespace {

using about::Spot;

constexpr std::uint32_t Colour(int r, int g, int b) {
    return static_cast<std::uint32_t>(r + 256 * g + 65536 * b);
}
constexpr std::uint32_t kBlue = Colour(0, 0, 255);
constexpr std::uint32_t kPaleBlue = Colour(128, 128, 255);

TEST(AboutColours, BothValuesUsableOrBothDefaults) {
    const struct {
        const wchar_t* anchor;
        const wchar_t* hover;
        std::uint32_t link, hovered;
    } cases[] = {
        {L"Error", L"Error", kBlue, kPaleBlue},   // neither value present
        {L"0,0,128", L"Error", kBlue, kPaleBlue}, // hover missing: not 0,0,128 either
        {L"Error", L"1,2,3", kBlue, kPaleBlue},   // link missing
        {L"10,20,30,40", L"1,2,3", Colour(10, 20, 30), Colour(1, 2, 3)},
        {L"300,0,0", L"0,300,255", Colour(255, 0, 0), Colour(0, 255, 255)},
        {L"32767,0,0", L"0,0,0", Colour(255, 0, 0), 0},
        {L" 1 , 2 ,\t3 ", L"4,5,6", Colour(1, 2, 3), Colour(4, 5, 6)},
        {L"a,0,0", L"4,5,6", kBlue, kPaleBlue},     // not a number
        {L"32768,0,0", L"4,5,6", kBlue, kPaleBlue}, // out of range
        {L"-1,0,0", L"4,5,6", kBlue, kPaleBlue},
        {L"1.5,0,0", L"4,5,6", kBlue, kPaleBlue}, // not whole
        {L"1,2", L"4,5,6", kBlue, kPaleBlue},     // too few
        {L"1,,3", L"4,5,6", kBlue, kPaleBlue},    // empty component
        {L"", L"4,5,6", kBlue, kPaleBlue},
    };
    for (const auto& c : cases) {
        about::LinkColours colours = about::ChooseLinkColours(c.anchor, c.hover);
        EXPECT_EQ(colours.link, c.link) << c.anchor << " / " << c.hover;
        EXPECT_EQ(colours.hover, c.hovered) << c.anchor << " / " << c.hover;
    }
}

TEST(AboutHover, TransitionsFollowTheMouse) {
    const about::LinkColours colours{Colour(1, 1, 1), Colour(9, 9, 9)};
    const about::Link plain{colours.link, false};
    const about::Link hovered{colours.hover, true};
    const about::Link stillUnderlined{colours.link, true};
    const struct {
        const char* name;
        std::vector<Spot> moves;
        about::Link web, mail;
    } cases[] = {
        {"onto the web link", {Spot::WebLink}, hovered, plain},
        {"onto the mail link", {Spot::MailLink}, plain, hovered},
        {"web straight to mail", {Spot::WebLink, Spot::MailLink}, plain, hovered},
        {"within the web link", {Spot::WebLink, Spot::WebLink}, hovered, plain},
        {"link to OK keeps the underline", {Spot::WebLink, Spot::Ok}, stillUnderlined, plain},
        {"OK then background", {Spot::WebLink, Spot::Ok, Spot::Form}, plain, plain},
        {"OK back onto the link", {Spot::WebLink, Spot::Ok, Spot::WebLink}, stillUnderlined, plain},
        {"OK, link, other link",
         {Spot::MailLink, Spot::Ok, Spot::MailLink, Spot::WebLink},
         hovered,
         plain},
        {"bullets change nothing", {Spot::MailLink, Spot::Bullet}, plain, hovered},
        {"logo resets", {Spot::MailLink, Spot::Logo}, plain, plain},
        {"version resets", {Spot::WebLink, Spot::Version}, plain, plain},
        {"donate resets", {Spot::WebLink, Spot::Ok, Spot::Donate}, plain, plain},
    };
    for (const auto& c : cases) {
        about::LinkState state = about::ResetLinks(colours);
        for (Spot spot : c.moves) {
            state = about::MouseMoved(state, spot, colours);
        }
        EXPECT_EQ(state.web.colour, c.web.colour) << c.name;
        EXPECT_EQ(state.web.underlined, c.web.underlined) << c.name;
        EXPECT_EQ(state.mail.colour, c.mail.colour) << c.name;
        EXPECT_EQ(state.mail.underlined, c.mail.underlined) << c.name;
    }
}

// Records what the box asks the shell to open.
class RecordingPrompts : public BasicPrompts {
public:
    ShellResult ShellOpen(HWND, const std::wstring& target) override {
        opened.push_back(target);
        return {};
    }
    std::vector<std::wstring> opened;
};

// The link colour values of the system's browser settings, put back afterwards.
class LinkColourValues {
public:
    LinkColourValues() {
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr);
        for (auto& [name, saved] : saved_) {
            saved = Read(name);
        }
    }
    ~LinkColourValues() {
        for (auto& [name, saved] : saved_) {
            Set(name, saved);
        }
        RegCloseKey(key_);
    }
    void Set(const wchar_t* name, const std::optional<std::wstring>& text) {
        if (!text) {
            RegDeleteValueW(key_, name);
            return;
        }
        RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                       static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
    }

private:
    static constexpr wchar_t kPath[] = L"Software\\Microsoft\\Internet Explorer\\Settings";
    std::optional<std::wstring> Read(const wchar_t* name) {
        wchar_t buffer[256];
        DWORD size = sizeof buffer;
        DWORD type = 0;
        if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ) {
            return std::nullopt;
        }
        return std::wstring(buffer, size / sizeof(wchar_t)).c_str();
    }
    HKEY key_ = nullptr;
    std::pair<const wchar_t*, std::optional<std::wstring>> saved_[2] = {
        {L"Anchor Color", std::nullopt}, {L"Anchor Color Hover", std::nullopt}};
};

// What the helper thread sees of a link label.
struct LinkLook {
    COLORREF colour;
    bool underlined;
};

LinkLook Look(HWND dialog, HWND label) {
    HDC dc = CreateCompatibleDC(nullptr);
    SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(label));
    LinkLook look{GetTextColor(dc), false};
    DeleteDC(dc);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), sizeof font, &font);
    look.underlined = font.lfUnderline != 0;
    return look;
}

HWND ChildWithText(HWND dialog, const std::wstring& text) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (test::WindowText(child) == text) {
            return child;
        }
    }
    return nullptr;
}

void MoveOver(HWND dialog, HWND over) {
    SendMessageW(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(over),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

// Waits for the box to close by itself; closes it otherwise so the suite goes on.
bool ClosesBy(HWND dialog, void (*key)(HWND)) {
    key(dialog);
    for (int i = 0; i < 250 && IsWindow(dialog); ++i) {
        Sleep(20);
    }
    const bool closed = !IsWindow(dialog);
    if (!closed) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    return closed;
}

// A key pressed and released on the focused button; the box's message loop makes the
// characters from it, as from the keyboard.
void PostKey(HWND dialog, bool alt, WPARAM key) {
    HWND focus = GetDlgItem(dialog, IDOK);
    const LPARAM flags = alt ? (1 << 29) : 0;
    PostMessageW(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, flags | 1);
    PostMessageW(focus, alt ? WM_SYSKEYUP : WM_KEYUP, key, flags | 0xC0000001);
}

class AboutBox : public ::testing::Test {
protected:
    void SetUp() override { previous_ = InstallPrompts(&prompts_); }
    void TearDown() override { InstallPrompts(previous_); }
    RecordingPrompts prompts_;
    Prompts* previous_ = nullptr;
    LinkColourValues values_;
};

TEST_F(AboutBox, ShowsCaptionVersionAndLinks) {
    values_.Set(L"Anchor Color", std::nullopt);
    values_.Set(L"Anchor Color Hover", std::nullopt);
    std::wstring caption;
    bool versionShown = false, webShown = false, mailShown = false;
    LinkLook atLoad{}, hovered{}, mailWhileWeb{};
    test::DialogDriver driver([&](HWND dialog) {
        caption = test::WindowText(dialog);
        versionShown =
            ChildWithText(dialog, L"Tesserine " + std::to_wstring(TESSERINE_VERSION_MAJOR) + L"." +
                                      std::to_wstring(TESSERINE_VERSION_MINOR) + L" Build " +
                                      std::to_wstring(TESSERINE_VERSION_PATCH)) != nullptr;
        HWND web = ChildWithText(dialog, kWebSiteAddress);
        HWND mail = ChildWithText(dialog, kSupportMailAddress);
        webShown = web != nullptr;
        mailShown = mail != nullptr;
        if (web && mail) {
            atLoad = Look(dialog, web);
            MoveOver(dialog, web);
            hovered = Look(dialog, web);
            mailWhileWeb = Look(dialog, mail);
        }
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    ShowAbout(nullptr);
    ASSERT_TRUE(driver.Acted());
    EXPECT_EQ(caption, L"About Tesserine");
    EXPECT_TRUE(versionShown);
    ASSERT_TRUE(webShown && mailShown);
    EXPECT_EQ(atLoad.colour, RGB(0, 0, 255));
    EXPECT_FALSE(atLoad.underlined);
    EXPECT_EQ(hovered.colour, RGB(128, 128, 255));
    EXPECT_TRUE(hovered.underlined);
    EXPECT_EQ(mailWhileWeb.colour, RGB(0, 0, 255));
    EXPECT_FALSE(mailWhileWeb.underlined);
}

TEST_F(AboutBox, ControlsStandWhereTheLayoutPutsThem) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    auto px = [dpi](int at96) { return MulDiv(at96, dpi, 96); };
    RECT client{};
    std::vector<RECT> placed;
    test::DialogDriver driver([&](HWND dialog) {
        GetClientRect(dialog, &client);
        const HWND controls[] = {
            GetDlgItem(dialog, IDOK),
            FindWindowExW(dialog, nullptr, L"Button", L"&Donate!"),
            ChildWithText(dialog, kWebSiteAddress),
            ChildWithText(dialog, kSupportMailAddress),
        };
        for (HWND control : controls) {
            RECT r{};
            if (control) {
                GetWindowRect(control, &r);
                MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            }
            placed.push_back(r);
        }
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    ShowAbout(nullptr);
    ASSERT_TRUE(driver.Acted());
    EXPECT_EQ(client.right, px(321));
    EXPECT_EQ(client.bottom, px(175));
    // Buttons at their given sizes; the links sized to their texts.
    const struct {
        int left, top, width, height;
    } expected[] = {{227, 119, 84, 23}, {228, 144, 83, 23}, {32, 136, 0, 0}, {32, 152, 0, 0}};
    ASSERT_EQ(placed.size(), std::size(expected));
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].left, px(expected[i].left)) << i;
        EXPECT_EQ(placed[i].top, px(expected[i].top)) << i;
        if (expected[i].width) {
            EXPECT_EQ(placed[i].right - placed[i].left, px(expected[i].width)) << i;
            EXPECT_EQ(placed[i].bottom - placed[i].top, px(expected[i].height)) << i;
        } else {
            EXPECT_GT(placed[i].right - placed[i].left, 0) << i;
        }
    }
}

TEST_F(AboutBox, TakesTheBrowserLinkColours) {
    values_.Set(L"Anchor Color", L"10,20,30");
    values_.Set(L"Anchor Color Hover", L"40,50,60");
    LinkLook plain{}, hovered{}, afterOk{}, afterForm{};
    test::DialogDriver driver([&](HWND dialog) {
        HWND mail = ChildWithText(dialog, kSupportMailAddress);
        plain = Look(dialog, mail);
        MoveOver(dialog, mail);
        hovered = Look(dialog, mail);
        MoveOver(dialog, GetDlgItem(dialog, IDOK));
        afterOk = Look(dialog, mail);
        MoveOver(dialog, dialog);
        afterForm = Look(dialog, mail);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    ShowAbout(nullptr);
    ASSERT_TRUE(driver.Acted());
    EXPECT_EQ(plain.colour, RGB(10, 20, 30));
    EXPECT_EQ(hovered.colour, RGB(40, 50, 60));
    EXPECT_TRUE(hovered.underlined);
    EXPECT_EQ(afterOk.colour, RGB(10, 20, 30));
    EXPECT_TRUE(afterOk.underlined);
    EXPECT_FALSE(afterForm.underlined);
}

TEST_F(AboutBox, LinksAndDonateOpenThroughTheShell) {
    bool closedByAltD = true;
    test::DialogDriver driver([&](HWND dialog) {
        HWND web = ChildWithText(dialog, kWebSiteAddress);
        HWND mail = ChildWithText(dialog, kSupportMailAddress);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(web), STN_CLICKED),
                     reinterpret_cast<LPARAM>(web));
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(mail), STN_CLICKED),
                     reinterpret_cast<LPARAM>(mail));
        // Alt+D presses Donate; the box stays open.
        closedByAltD = ClosesBy(dialog, [](HWND d) { PostKey(d, true, 'D'); });
    });
    ShowAbout(nullptr);
    ASSERT_TRUE(driver.Acted());
    EXPECT_FALSE(closedByAltD);
    const std::vector<std::wstring> expected = {
        kWebSiteAddress, std::wstring(L"mailto:") + kSupportMailAddress, kDonatePage};
    EXPECT_EQ(prompts_.opened, expected);
}

TEST_F(AboutBox, EnterAndEscClose) {
    for (auto key : {+[](HWND d) { PostKey(d, false, VK_RETURN); },
                     +[](HWND d) { PostKey(d, false, VK_ESCAPE); }}) {
        bool closed = false;
        test::DialogDriver driver([&](HWND dialog) { closed = ClosesBy(dialog, key); });
        ShowAbout(nullptr);
        ASSERT_TRUE(driver.Acted());
        EXPECT_TRUE(closed);
    }
    EXPECT_TRUE(prompts_.opened.empty());
}

} // namespace
} // namespace tesserine::ui
