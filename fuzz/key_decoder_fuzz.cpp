// SPDX-License-Identifier: MIT
// Terminal bytes through the key decoder, split into reads that arrive with
// arbitrary gaps, asked for keys the way the tty layer asks.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/key_text.h"
#include "fuzz_input.h"
#include "terminal/keys/key_decoder.h"

namespace {

using namespace std::chrono_literals;
using tomepeek::KeyClock;
using tomepeek::KeyDecoder;
using tomepeek::KeySequence;
using tomepeek::KeyText;
using tomepeek::fuzz::check;
using tomepeek::fuzz::FuzzInput;

// What a terminfo entry typically adds, with the awkward cases: one
// sequence the prefix of another, one that drops its bytes, one that
// shadows a built-in form.
std::vector<KeySequence> terminfoKeys() {
    using tomepeek::extendedKey;
    namespace scan = tomepeek::scan;
    return {
        {"\x1b[5~", extendedKey(scan::PAGE_UP)}, {"\x1b[1~", extendedKey(scan::HOME)},
        {"\x1b[1;5A", extendedKey(scan::UP)},    {"\x1bOP", extendedKey(scan::F1)},
        {"\x1b[[A", extendedKey(scan::F1)},      {"\x1b[M", {}},
        {"\x1b[6~", extendedKey(scan::PAGE_UP)},
    };
}

// Mostly the gaps of one write split by the system, sometimes those around
// the two timeouts, sometimes a person's pause.
std::chrono::milliseconds gapFor(std::uint8_t code) {
    if (code < 128) return std::chrono::milliseconds(code % 32);
    if (code < 224) return std::chrono::milliseconds((code - 128) * 16);
    return std::chrono::milliseconds((code - 224) * 500);
}

void checkKey(const KeyText& key) {
    check(!key.empty(), "an empty key text was delivered");
    check(key.size() == 1 || (key.size() == 2 && key[0] == '\0'),
          "a key text is neither one character nor 0 and a scan code");
}

// Asks for keys until none comes, as the tty layer does after each read or
// wake-up; every key takes at least one byte, so more keys than bytes fed
// means the decoder repeats itself.
void drain(KeyDecoder& decoder, KeyClock::time_point now, std::size_t& keysLeft) {
    while (const std::optional<KeyText> key = decoder.nextKey(now)) {
        checkKey(*key);
        check(keysLeft > 0, "more keys than bytes");
        --keysLeft;
    }
    const auto deadline = decoder.deadline();
    // A deadline not in the future would have the tty layer wake at once,
    // find nothing, and spin.
    check(!deadline || *deadline > now, "the decoder asks to be woken in the past");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t flags = in.byte();
    KeyDecoder decoder((flags & 1) != 0 ? terminfoKeys() : std::vector<KeySequence>{},
                       (flags & 2) == 0);

    KeyClock::time_point now = KeyClock::time_point{} + 1h;
    // Questions just asked: what may be an answer is held for one.
    if ((flags & 4) != 0) decoder.awaitAnswers(now);
    std::size_t keysLeft = 0;
    while (!in.empty()) {
        const std::chrono::milliseconds gap = gapFor(in.byte());
        const std::uint8_t length = in.byte();
        const KeyClock::time_point next = now + gap;
        // Timed wake-ups that fall inside the gap come first.
        while (const auto deadline = decoder.deadline()) {
            if (*deadline > next) break;
            drain(decoder, *deadline, keysLeft);
        }
        now = next;
        if (length == 255) {
            decoder.clear();  // type-ahead dropped before a prompt
            keysLeft = 0;
        } else if (length == 254) {
            decoder.awaitAnswers(now);  // the next batch of questions
        } else {
            const std::string bytes = in.text(length % 16);
            const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
            decoder.feed(raw, now);
            keysLeft += raw.size();
        }
        drain(decoder, now, keysLeft);
    }

    // Long after the last byte every timeout has passed: nothing may wait.
    drain(decoder, now + 10s, keysLeft);
    check(!decoder.deadline().has_value(), "bytes still pending after a long quiet time");
    return 0;
}
