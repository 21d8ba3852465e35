// SPDX-License-Identifier: MIT
#include "console/ascii_glyphs.h"

#include <string_view>

namespace tomepeek {
namespace {

// Bytes 0-31: the pictures (faces, suits, arrows, notes ...).
constexpr std::string_view LOW_PICTURES = " oov***.#o#mfdd*><|!PS_|^v><L-^v";
// Bytes 128-255, sixteen to a line.
constexpr std::string_view HIGH_GLYPHS =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    ":##|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><||/~o..vn2# ";

static_assert(LOW_PICTURES.size() == 32);
static_assert(HIGH_GLYPHS.size() == 128);

}  // namespace

char asciiStandIn(std::uint8_t byte) {
    if (byte < 32) return LOW_PICTURES[byte];
    if (byte == 127) return '^';  // the house
    if (byte < 127) return static_cast<char>(byte);
    return HIGH_GLYPHS[static_cast<std::size_t>(byte - 128)];
}

}  // namespace tomepeek
