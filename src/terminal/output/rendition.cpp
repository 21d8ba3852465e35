// SPDX-License-Identifier: MIT
#include "terminal/output/rendition.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "terminal/output/terminal_state.h"

namespace tomepeek {

namespace {

// PC colour number (0-7) to ANSI colour number: the PC counts blue, green,
// red as bits 0, 1, 2; ANSI counts red, green, blue.
constexpr std::array<int, 8> ANSI_OF_PC{0, 4, 2, 6, 1, 5, 3, 7};

// The 256-colour entry nearest each palette colour. 16-231 are a 6x6x6 cube
// with these steps, 232-255 a grey ramp 8 + 10k; 0-15 are the terminal's
// theme colours, so never taken.
constexpr std::array<int, 6> CUBE_STEPS{0, 95, 135, 175, 215, 255};

constexpr std::uint32_t indexedColour(int index) {
    if (index >= 232) return static_cast<std::uint32_t>(8 + 10 * (index - 232)) * 0x010101U;
    const int cube = index - 16;
    const auto step = [](int level) {
        return static_cast<std::uint32_t>(CUBE_STEPS.at(static_cast<std::size_t>(level)));
    };
    return step(cube / 36) << 16 | step(cube / 6 % 6) << 8 | step(cube % 6);
}

constexpr int squaredDistance(std::uint32_t a, std::uint32_t b) {
    const int red = redOf(a) - redOf(b);
    const int green = greenOf(a) - greenOf(b);
    const int blue = blueOf(a) - blueOf(b);
    return red * red + green * green + blue * blue;
}

constexpr std::array<int, 16> nearestIndexedColours() {
    std::array<int, 16> nearest{};
    for (std::size_t colour = 0; colour < nearest.size(); ++colour) {
        int best = 16;
        for (int index = 17; index < 256; ++index) {
            if (squaredDistance(indexedColour(index), PC_PALETTE.at(colour)) <
                squaredDistance(indexedColour(best), PC_PALETTE.at(colour))) {
                best = index;
            }
        }
        nearest.at(colour) = best;
    }
    return nearest;
}

constexpr std::array<int, 16> INDEXED_OF_PC = nearestIndexedColours();

// Without colour, bold stands in for the bright foregrounds.
constexpr bool bold(int attribute) {
    return attributeForeground(attribute) >= 8;
}

// A buffer for one SGR's parameters, built before it is known whether the
// changes alone or a reset and everything are shorter.
class Parameters {
  public:
    void add(std::string_view parameter) {
        if (length_ > 0) text_[length_++] = ';';
        std::memcpy(text_.data() + length_, parameter.data(), parameter.size());
        length_ += parameter.size();
    }
    void add(int parameter) {
        std::array<char, 4> digits{};
        const auto end = std::to_chars(digits.begin(), digits.end(), parameter).ptr;
        add(std::string_view(digits.begin(), end));
    }
    std::size_t size() const { return length_; }
    std::string_view text() const { return {text_.data(), length_}; }

  private:
    // A blink switch and two colours at the most, a colour at the longest
    // "38;2;255;255;255".
    std::array<char, 64> text_{};
    std::size_t length_ = 0;
};

// The SGR parameters' layers: 30-37 for the foreground, 40-47 for the
// background. Never without colour: those parameters are empty.
constexpr int FOREGROUND = 30;
constexpr int BACKGROUND = 40;

void addColour(Parameters& parameters, ColourForm form, int pcColour, int layer) {
    const auto index = static_cast<std::size_t>(pcColour);
    switch (form) {
        case ColourForm::none:
            break;
        case ColourForm::sixteen:
            parameters.add(layer + (pcColour >= 8 ? 60 : 0) + ANSI_OF_PC.at(index & 7));
            break;
        case ColourForm::indexed:
            parameters.add(layer + 8);
            parameters.add(5);
            parameters.add(INDEXED_OF_PC.at(index));
            break;
        case ColourForm::direct:
            parameters.add(layer + 8);
            parameters.add(2);
            parameters.add(redOf(PC_PALETTE.at(index)));
            parameters.add(greenOf(PC_PALETTE.at(index)));
            parameters.add(blueOf(PC_PALETTE.at(index)));
            break;
    }
}

// What of bold, reverse video and blink the terminal can show: each needs
// a way back off, its own or the reset.
struct Switches {
    bool bold;
    bool reverse;
    bool blink;
    bool turnsOff;
};

Switches switchesOf(const SgrParameters& sgr) {
    const bool undone = sgr.reset || sgr.turnsOff;
    return {sgr.bold && undone, sgr.reverse && undone, sgr.blink && undone, sgr.turnsOff};
}

// One switch from `was` to `wanted`; false when it must go off and only a
// reset can do that.
bool addSwitch(Parameters& parameters, bool usable, bool was, bool wanted, std::string_view on,
               std::string_view off, bool turnsOff) {
    if (!usable || was == wanted) return true;
    if (!wanted && !turnsOff) return false;
    parameters.add(wanted ? on : off);
    return true;
}

// The SGR parameters that take the rendition from `from` (an attribute,
// or PLAIN_RENDITION) to `to`; false when they cannot without a reset.
bool addChanges(Parameters& parameters, ColourForm form, const Switches& switches, int from,
                int to) {
    const bool fresh = from == TerminalState::PLAIN_RENDITION;
    bool possible = addSwitch(parameters, switches.blink, !fresh && attributeBlinks(from),
                              attributeBlinks(to), "5", "25", switches.turnsOff);
    if (form == ColourForm::none) {
        possible = addSwitch(parameters, switches.bold, !fresh && bold(from), bold(to), "1", "22",
                             switches.turnsOff) &&
                   possible;
        return addSwitch(parameters, switches.reverse, !fresh && reversedWithoutColour(from),
                         reversedWithoutColour(to), "7", "27", switches.turnsOff) &&
               possible;
    }
    if (fresh || attributeForeground(to) != attributeForeground(from)) {
        addColour(parameters, form, attributeForeground(to), FOREGROUND);
    }
    if (fresh || attributeBackground(to) != attributeBackground(from)) {
        addColour(parameters, form, attributeBackground(to), BACKGROUND);
    }
    return possible;
}

}  // namespace

// ECMA-48 SGR, joined from the parameters the entry shows the terminal
// takes. Only what changed is sent, or a reset (an empty first parameter)
// and what the attribute sets, whichever is shorter; what the terminal
// cannot show is left out.
void putRendition(FrameOutput& out, const TerminalCapabilities& capabilities, int current,
                  int attribute) {
    const ColourForm form = capabilities.colourForm;
    const Switches switches = switchesOf(capabilities.renditions);
    const bool resets = capabilities.renditions.reset;
    Parameters changes;
    Parameters fresh;
    addChanges(fresh, form, switches, TerminalState::PLAIN_RENDITION, attribute);
    const bool known = current != TerminalState::UNKNOWN_RENDITION;
    const bool changeable = known && addChanges(changes, form, switches, current, attribute);
    const std::size_t resetLength = fresh.size() == 0 ? 0 : fresh.size() + 1;
    if (changeable && (changes.size() <= resetLength || !resets)) {
        // Attributes that look alike on this terminal need no sequence.
        if (changes.size() == 0) return;
        out.put("\x1b[");
        out.put(changes.text());
    } else if (resets) {
        out.put("\x1b[");
        if (fresh.size() > 0) {
            out.put(';');
            out.put(fresh.text());
        }
    } else {
        return;
    }
    out.put('m');
}

}  // namespace tomepeek
