// SPDX-License-Identifier: MIT
#include "console/utf8_decoder.h"

namespace tomepeek {

Utf8Decoder::Result Utf8Decoder::feed(std::uint8_t byte) {
    if (remaining_ == 0) return start(byte);
    if (byte < low_ || byte > high_) {
        remaining_ = 0;
        return Invalid{first_};
    }
    low_ = 0x80;
    high_ = 0xBF;
    value_ = (value_ << 6) | (byte & 0x3Fu);
    if (--remaining_ > 0) return NeedMore{};
    return value_;
}

// The second byte's bounds rule out overlong forms, surrogates and values
// past U+10FFFF, as the standard's table of well-formed sequences does.
Utf8Decoder::Result Utf8Decoder::start(std::uint8_t byte) {
    if (byte < 0x80) return static_cast<char32_t>(byte);
    first_ = byte;
    low_ = 0x80;
    high_ = 0xBF;
    if (byte >= 0xC2 && byte <= 0xDF) {
        remaining_ = 1;
        value_ = byte & 0x1Fu;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        remaining_ = 2;
        value_ = byte & 0x0Fu;
        if (byte == 0xE0) low_ = 0xA0;
        if (byte == 0xED) high_ = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        remaining_ = 3;
        value_ = byte & 0x07u;
        if (byte == 0xF0) low_ = 0x90;
        if (byte == 0xF4) high_ = 0x8F;
    } else {
        return Invalid{byte};
    }
    return NeedMore{};
}

}  // namespace tomepeek
