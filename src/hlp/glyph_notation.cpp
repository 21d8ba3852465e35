// SPDX-License-Identifier: MIT
#include "hlp/glyph_notation.h"

#include <array>
#include <string_view>
#include <unordered_map>

#include "console/code_page_437.h"

namespace tomepeek::hlp {

namespace {

constexpr char32_t PICTURE_BASE = 0x2400;

struct ControlByte {
    std::uint8_t byte;
    std::string_view action;
};

// Bytes that act on the screen instead of showing: bell, tab, line feed,
// home, form feed, carriage return, cursor right, left, up and down.
constexpr std::array<ControlByte, 10> CONTROL_BYTES{{
    {7, "a bell"},
    {9, "a tab"},
    {10, "a line feed"},
    {11, "cursor home"},
    {12, "a form feed"},
    {13, "a carriage return"},
    {28, "cursor right"},
    {29, "cursor left"},
    {30, "cursor up"},
    {31, "cursor down"},
}};

bool isPictured(std::uint8_t byte) {
    return byte == 0 || controlActionOf(byte).has_value();
}

// Built from the viewer's glyph table; where two bytes share a glyph (the
// blank), the notation's is the one that is not pictured.
const std::unordered_map<char32_t, std::uint8_t>& notationBytes() {
    static const auto TABLE = [] {
        std::unordered_map<char32_t, std::uint8_t> bytes;
        for (int byte = 255; byte >= 0; --byte) {
            const auto value = static_cast<std::uint8_t>(byte);
            bytes[notationOf(value)] = value;
        }
        return bytes;
    }();
    return TABLE;
}

}  // namespace

char32_t notationOf(std::uint8_t byte) {
    return isPictured(byte) ? PICTURE_BASE + byte : codePage437ToUnicode(byte);
}

std::optional<std::uint8_t> byteOf(char32_t character) {
    const auto& bytes = notationBytes();
    const auto found = bytes.find(character);
    if (found == bytes.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> controlActionOf(std::uint8_t byte) {
    for (const ControlByte& control : CONTROL_BYTES)
        if (control.byte == byte) return std::string(control.action);
    return std::nullopt;
}

}  // namespace tomepeek::hlp
