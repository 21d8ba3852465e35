// SPDX-License-Identifier: MIT
#include "terminal/capabilities/colour_probe.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tomepeek {
namespace {

constexpr std::string_view DCS = "\x1bP";
constexpr std::string_view ST = "\x1b\\";

constexpr std::string_view DEVICE_ATTRIBUTES = "\x1b[c";
// The probe's colour: set, then read back; a terminal that keeps only a
// palette reports the palette entry instead.
constexpr std::string_view PROBE_COLOUR = "\x1b[48;2;1;2;3m";
constexpr auto PROBE_RGB = std::to_array<std::string_view>({"1", "2", "3"});
constexpr auto KEPT_DIRECT = std::to_array<std::string_view>({"48:2::1:2:3", "48:2:1:2:3"});
constexpr std::string_view KEPT_INDEXED = "48:5:";

// Families of emulators that parse control strings whole. Whatever else
// TERM names is not asked: a question shown as text would spoil the page.
constexpr auto ASKED_FAMILIES = std::to_array<std::string_view>({
    "alacritty",
    "contour",
    "foot",
    "gnome",
    "iterm2",
    "kitty",
    "konsole",
    "mintty",
    "mlterm",
    "ms",
    "putty",
    "rxvt",
    "screen",
    "st",
    "tmux",
    "vte",
    "wezterm",
    "xterm",
});

// XTGETTCAP names, written as the hexadecimal of their characters.
constexpr std::string_view RGB_HEX = "524742";
constexpr std::string_view TC_HEX = "5463";
constexpr std::string_view COLORS_HEX = "636F6C6F7273";

bool better(ColourForm a, ColourForm b) {
    return static_cast<int>(a) > static_cast<int>(b);
}

std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        std::uint8_t byte = 0;
        const auto [end, error] = std::from_chars(hex.data() + i, hex.data() + i + 2, byte, 16);
        if (error != std::errc{} || end != hex.data() + i + 2) return std::nullopt;
        text += static_cast<char>(byte);
    }
    return text;
}

bool sameName(std::string_view hex, std::string_view name) {
    const auto decoded = fromHex(hex);
    const auto decodedName = fromHex(name);
    return decoded && decodedName && *decoded == *decodedName;
}

// One "name=value" of a positive XTGETTCAP answer, both in hexadecimal.
ColourForm capabilityForm(std::string_view pair) {
    const std::size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    if (sameName(name, RGB_HEX) || sameName(name, TC_HEX)) return ColourForm::direct;
    if (!sameName(name, COLORS_HEX) || equals == std::string_view::npos) return ColourForm::none;
    const auto value = fromHex(pair.substr(equals + 1));
    long colours = 0;
    if (!value ||
        std::from_chars(value->data(), value->data() + value->size(), colours).ec != std::errc{}) {
        return ColourForm::none;
    }
    if (colours >= 1L << 24) return ColourForm::direct;
    return colours >= 256 ? ColourForm::indexed : ColourForm::none;
}

ColourForm capabilitiesForm(std::string_view pairs) {
    ColourForm best = ColourForm::none;
    while (!pairs.empty()) {
        const std::size_t semicolon = pairs.find(';');
        const ColourForm form = capabilityForm(pairs.substr(0, semicolon));
        if (better(form, best)) best = form;
        if (semicolon == std::string_view::npos) break;
        pairs.remove_prefix(semicolon + 1);
    }
    return best;
}

bool isNumber(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> parametersOf(std::string_view sgr) {
    std::vector<std::string_view> parameters;
    for (;;) {
        const std::size_t semicolon = sgr.find(';');
        parameters.push_back(sgr.substr(0, semicolon));
        if (semicolon == std::string_view::npos) return parameters;
        sgr.remove_prefix(semicolon + 1);
    }
}

// The background an SGR's parameters set, read as a terminal reads them:
// whole parameters, the colour's own after 38 or 48 in the ';' form.
ColourForm renditionForm(std::string_view sgr) {
    const std::vector<std::string_view> parameters = parametersOf(sgr);
    ColourForm form = ColourForm::none;
    for (std::size_t i = 0; i < parameters.size();) {
        const std::string_view parameter = parameters[i];
        const std::size_t left = parameters.size() - i - 1;
        ++i;
        if (std::ranges::find(KEPT_DIRECT, parameter) != KEPT_DIRECT.end())
            return ColourForm::direct;
        if (parameter.starts_with(KEPT_INDEXED) &&
            isNumber(parameter.substr(KEPT_INDEXED.size()))) {
            form = ColourForm::indexed;
        }
        if ((parameter != "38" && parameter != "48") || left == 0) continue;
        const std::string_view kind = parameters[i];
        if (kind == "2" && left >= 4) {
            const auto rgb = std::span(parameters).subspan(i + 1, 3);
            if (parameter == "48" && std::ranges::equal(rgb, PROBE_RGB)) return ColourForm::direct;
            i += 4;
        } else if (kind == "5" && left >= 2) {
            if (parameter == "48" && isNumber(parameters[i + 1])) form = ColourForm::indexed;
            i += 2;
        }
    }
    return form;
}

// The form a control string answer proves; none for anything else.
ColourForm provenBy(std::string_view answer) {
    if (!answer.starts_with(DCS) || !answer.ends_with(ST)) return ColourForm::none;
    std::string_view body = answer.substr(DCS.size(), answer.size() - DCS.size() - ST.size());
    if (body.starts_with("1+r")) return capabilitiesForm(body.substr(3));
    if (body.starts_with("1$r") && body.ends_with('m')) {
        return renditionForm(body.substr(3, body.size() - 4));
    }
    return ColourForm::none;
}

// DA1's reply: CSI ? parameters c.
bool isDeviceAttributes(std::string_view answer) {
    return answer.starts_with("\x1b[?") && answer.ends_with('c');
}

// Whether a terminal of this TERM is known to take control strings (DCS)
// without showing them: the Linux console and the VT52/VT100 class print
// their text.
bool takesControlStrings(std::string_view term) {
    const std::string_view family = term.substr(0, term.find_first_of("-.+"));
    return std::ranges::find(ASKED_FAMILIES, family) != ASKED_FAMILIES.end();
}

}  // namespace

ColourProbe ColourProbe::plan(const TerminalEnvironment& environment,
                              const TerminalCapabilities& capabilities) {
    ColourProbe probe;
    probe.current_ = capabilities.colourForm;
    // No colours in the entry is a choice (a monochrome entry) or a fact;
    // direct colour needs no proof. GNU screen passes control strings to
    // the terminal outside it, whose answers say nothing of screen itself.
    const bool open = capabilities.colourForm == ColourForm::sixteen ||
                      capabilities.colourForm == ColourForm::indexed;
    // The renderer sets the rendition afresh after the probe's colour.
    if (capabilities.usable && open && !environment.insideScreen && capabilities.renditions.reset &&
        takesControlStrings(environment.term)) {
        probe.stage_ = Stage::ready;
    }
    return probe;
}

std::string ColourProbe::questions() const {
    if (stage_ == Stage::ready) return std::string(DEVICE_ATTRIBUTES);
    if (stage_ != Stage::coloursReady) return {};
    std::string out;
    out.append(DCS).append("+q").append(RGB_HEX).append(";").append(TC_HEX).append(";");
    out.append(COLORS_HEX).append(ST);
    out.append(PROBE_COLOUR).append(DCS).append("$qm").append(ST).append(DEVICE_ATTRIBUTES);
    return out;
}

void ColourProbe::markAsked() {
    if (stage_ == Stage::ready) stage_ = Stage::askedAttributes;
    if (stage_ == Stage::coloursReady) stage_ = Stage::askedColours;
}

ColourForm ColourProbe::take(std::string_view answer) {
    if (stage_ == Stage::askedAttributes && isDeviceAttributes(answer)) {
        stage_ = Stage::coloursReady;
        return current_;
    }
    if (stage_ != Stage::askedColours) return current_;
    if (isDeviceAttributes(answer)) {
        stage_ = Stage::answered;
        if (better(proven_, current_)) current_ = proven_;
        return current_;
    }
    if (const ColourForm form = provenBy(answer); better(form, proven_)) proven_ = form;
    return current_;
}

}  // namespace tomepeek
