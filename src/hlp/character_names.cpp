// SPDX-License-Identifier: MIT
#include "hlp/character_names.h"

#include <unicode/uchar.h>

#include <array>
#include <cctype>
#include <cstdio>

#include "console/code_page_437.h"

namespace tomepeek::hlp {

namespace {

// Words a character for a message. A tab gets fixed text; a character whose Unicode category is
// visible is quoted, with its code point after it; any other gets its code point and, where ICU
// has one, its Unicode name in lower case.
std::string codePointText(char32_t character) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(character));
    return text.data();
}

// Controls, format characters, separators, private use and unassigned code
// points do not show as themselves in a message.
bool shows(char32_t character) {
    switch (u_charType(static_cast<UChar32>(character))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_SPACE_SEPARATOR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return false;
        default:
            return true;
    }
}

std::string lowerCaseName(char32_t character) {
    std::array<char, 128> name{};
    UErrorCode status = U_ZERO_ERROR;
    // Control characters have no name of this kind, so U+0007 comes back empty and is described by
    // its code point alone. A name too long for the array sets a failing status and counts as
    // none.
    const int32_t length = u_charName(static_cast<UChar32>(character), U_UNICODE_CHAR_NAME,
                                      name.data(), static_cast<int32_t>(name.size()), &status);
    if (U_FAILURE(status) || length <= 0) return {};
    std::string lower(name.data(), static_cast<std::size_t>(length));
    // The cast matters: std::tolower is undefined for a negative char.
    for (char& letter : lower)
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return lower;
}

}  // namespace

std::string describeCharacter(char32_t character) {
    // Asked before shows(), which would class the tab as a control and leave it as a bare U+0009.
    if (character == U'\t') return "a tab (U+0009)";
    if (shows(character))
        return "'" + encodeUtf8(character) + "' (" + codePointText(character) + ")";
    const std::string name = lowerCaseName(character);
    return codePointText(character) + (name.empty() ? "" : " (" + name + ")");
}

}  // namespace tomepeek::hlp
