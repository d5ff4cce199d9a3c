#include "ui/frmAbout.h"

#include <algorithm>

namespace tesserine::ui::about {

namespace {

constexpr Rgb kDefaultLink{0, 0, 255};
constexpr Rgb kDefaultHover{128, 128, 255};

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::optional<int> ParseComponent(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - L'0');
        if (value > 32767) {
            return std::nullopt;
        }
    }
    return value;
}

} // namespace

std::optional<Rgb> ParseColour(std::wstring_view text) {
    int components[3];
    for (int& component : components) {
        const size_t comma = text.find(L',');
        auto value = ParseComponent(text.substr(0, comma));
        if (!value) {
            return std::nullopt;
        }
        component = *value;
        if (comma == std::wstring_view::npos) {
            text = {};
            if (&component != &components[2]) {
                return std::nullopt;
            }
        } else {
            text.remove_prefix(comma + 1);
        }
    }
    return Rgb{components[0], components[1], components[2]};
}

std::uint32_t ColourValue(const Rgb& colour) {
    auto byte = [](int c) { return static_cast<std::uint32_t>(std::clamp(c, 0, 255)); };
    return byte(colour.red) + 256 * byte(colour.green) + 65536 * byte(colour.blue);
}

LinkColours ChooseLinkColours(std::wstring_view anchor, std::wstring_view anchorHover) {
    auto link = ParseColour(anchor);
    auto hover = ParseColour(anchorHover);
    if (!link || !hover) {
        link = kDefaultLink;
        hover = kDefaultHover;
    }
    return {ColourValue(*link), ColourValue(*hover)};
}

LinkState ResetLinks(const LinkColours& colours) {
    return {{colours.link, false}, {colours.link, false}};
}

LinkState MouseMoved(const LinkState& state, Spot spot, const LinkColours& colours) {
    LinkState next = state;
    switch (spot) {
    case Spot::Form:
    case Spot::Version:
    case Spot::Logo:
    case Spot::Donate:
        return ResetLinks(colours);
    case Spot::Ok:
        next.web.colour = colours.link;
        next.mail.colour = colours.link;
        return next;
    case Spot::WebLink:
        if (!state.web.underlined) {
            next.web = {colours.hover, true};
            next.mail = {colours.link, false};
        }
        return next;
    case Spot::MailLink:
        if (!state.mail.underlined) {
            next.mail = {colours.hover, true};
            next.web = {colours.link, false};
        }
        return next;
    case Spot::Bullet:
        return next;
    }
    return next;
}

} // namespace tesserine::ui::about
