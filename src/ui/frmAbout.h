// The About box: logo, version line, the web and mail links in the link colours of the
// system's browser settings, the Donate button and OK.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tesserine::ui {

// Shows the About box modally over `owner`.
void ShowAbout(HWND owner);

namespace about {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// "red,green,blue" with blanks allowed around each number; the first three components
// must be whole numbers 0..32767, further ones are ignored. Anything else: nullopt.
std::optional<Rgb> ParseColour(std::wstring_view text);

// red + 256 green + 65536 blue, each component above 255 counting as 255.
std::uint32_t ColourValue(const Rgb& colour);

struct LinkColours {
    std::uint32_t link;
    std::uint32_t hover;
};

// Both colours from the two texts, or both defaults (0,0,255 and 128,128,255) when
// either text is unusable.
LinkColours ChooseLinkColours(std::wstring_view anchor, std::wstring_view anchorHover);

struct Link {
    std::uint32_t colour;
    bool underlined; // the hover state: a link is hovered exactly when it is underlined
};

struct LinkState {
    Link web;
    Link mail;
};

// Where the mouse moved.
enum class Spot { Form, Version, Logo, Donate, Ok, WebLink, MailLink, Bullet };

// Both links in the link colour, no underline: the state at load and after a reset.
LinkState ResetLinks(const LinkColours& colours);

LinkState MouseMoved(const LinkState& state, Spot spot, const LinkColours& colours);

} // namespace about
} // namespace tesserine::ui
