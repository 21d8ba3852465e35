// SPDX-License-Identifier: MIT
#include "terminal/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tomepeek {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<KeyText>;

// An hour past the clock's epoch, so T0 differs from a default-constructed time point. No test
// sleeps: every arrival and every question carries a time computed from T0.
const KeyClock::time_point T0 = KeyClock::time_point{} + 1h;
const KeyText ESC = characterKey(27);

// The copy turns each char into its unsigned value, so "\x9b" reaches the decoder as 0x9B even
// where char is signed. A literal passed here ends at its first NUL; input holding a zero byte
// must come as a std::string, which keeps its length.
void feed(KeyDecoder& decoder, std::string_view bytes, KeyClock::time_point arrival) {
    std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
    decoder.feed(raw, arrival);
}

// Asks again at the same moment until nothing more is decided. Since `now` does not advance, the
// result holds just the keys that are certain by then, and bytes still waiting for a timeout stay
// in the decoder.
Keys drain(KeyDecoder& decoder, KeyClock::time_point now) {
    Keys keys;
    while (auto key = decoder.nextKey(now)) keys.push_back(*key);
    return keys;
}

// Everything fed at once, then asked long after every timeout.
Keys settled(std::string_view bytes, KeyDecoder decoder = KeyDecoder{}) {
    feed(decoder, bytes, T0);
    // Two drains, in this order: the first takes what the bytes alone decide, the second what only
    // silence decides. For "a\x1b" the first gives 'a' and the second Esc.
    Keys keys = drain(decoder, T0);
    for (const KeyText& key : drain(decoder, T0 + 1h)) keys.push_back(key);
    // A deadline means that some bytes still wait for a decision. An hour later none may be left,
    // and this is checked for every input that passes through here.
    EXPECT_EQ(decoder.deadline(), std::nullopt) << "bytes left pending";
    return keys;
}

TEST(KeyDecoder, CompleteInputGivesItsKeyAtOnce) {
    struct Case {
        // A std::string and not a const char*, because the case of the single zero byte would
        // otherwise be empty.
        std::string bytes;
        KeyText key;
    };
    const KeyText pgUp = extendedKey(scan::PAGE_UP);
    const KeyText up = extendedKey(scan::UP);
    const KeyText f1 = extendedKey(scan::F1);
    // In the xterm forms the number after ';' is 1 plus Shift 1, Alt 2, Ctrl 4. So "5;6" is PgUp
    // with Shift and Ctrl (1+1+4) and expects 132, as "5;5" does, while "5;7" holds Alt and Ctrl
    // (1+2+4) and expects 153, as "5;3" does. Some literals are cut in two, as "\x1b" "a", because
    // a hex escape takes in every hex digit that follows it.
    const std::vector<Case> cases{
        {"\r", characterKey(13)},
        {"\t", characterKey(9)},
        {"\x03", characterKey(3)},
        {"\x1a", characterKey(26)},
        {"\x7f", characterKey(8)},
        {"\x08", characterKey(8)},
        {std::string(1, '\0'), extendedKey(3)},
        {" ", characterKey(' ')},
        // PgUp: vt220/xterm/Linux; with Shift (xterm, rxvt) still PgUp
        {"\x1b[5~", pgUp},
        {"\x1b[5;2~", pgUp},
        {"\x1b[5$", pgUp},
        // with Ctrl, Alt or both another key; Alt outranks Ctrl, Ctrl Shift
        {"\x1b[5;5~", extendedKey(132)},
        {"\x1b[5^", extendedKey(132)},      // rxvt Ctrl
        {"\x1b[5;6~", extendedKey(132)},    // Ctrl+Shift
        {"\x1b[5@", extendedKey(132)},      // rxvt Ctrl+Shift
        {"\x1b[5;3~", extendedKey(153)},    // Alt
        {"\x1b[5;7~", extendedKey(153)},    // Alt+Ctrl
        {"\x1b\x1b[5~", extendedKey(153)},  // rxvt Alt
        {"\x1b\x1b[5^", extendedKey(153)},  // rxvt Alt+Ctrl
        {"\x1b[6;5~", extendedKey(118)},    // Ctrl+PgDn
        {"\x1b[1;5H", extendedKey(119)},    // Ctrl+Home
        {"\x1b[7^", extendedKey(119)},
        {"\x1b[1;5F", extendedKey(117)},  // Ctrl+End
        {"\x1b[8^", extendedKey(117)},
        {"\x1b[1;5D", extendedKey(115)},   // Ctrl+Left
        {"\x1bOd", extendedKey(115)},      // rxvt
        {"\x1b[1;5C", extendedKey(116)},   // Ctrl+Right
        {"\x1b[1;3C", extendedKey(157)},   // Alt+Right
        {"\x1b\x1b[D", extendedKey(155)},  // rxvt Alt+Left
        {"\x1b[1;5A", extendedKey(141)},   // Ctrl+Up
        {"\x1b[1;3B", extendedKey(160)},   // Alt+Down
        {"\x1b[3;5~", extendedKey(147)},   // Ctrl+Del
        {"\x1b[2;3~", extendedKey(162)},   // Alt+Ins
        {"\x1b\x1bOP", extendedKey(104)},  // rxvt Alt+F1
        {"\x1b\x1b[Z", extendedKey(165)},  // Alt+Shift+Tab: Alt+Tab
        {"\x1b[6~", extendedKey(scan::PAGE_DOWN)},
        {"\x1b[A", up},
        {"\x1bOA", up},
        {"\x1b[a", up},                // rxvt Shift+Up
        {"\x1bOa", extendedKey(141)},  // rxvt Ctrl+Up
        {"\x1b[B", extendedKey(scan::DOWN)},
        {"\x1bOC", extendedKey(scan::RIGHT)},
        {"\x1b[D", extendedKey(scan::LEFT)},
        {"\x1b[H", extendedKey(scan::HOME)},
        {"\x1b[1~", extendedKey(scan::HOME)},
        {"\x1b[7~", extendedKey(scan::HOME)},
        {"\x1bOF", extendedKey(scan::END)},
        {"\x1b[4~", extendedKey(scan::END)},
        {"\x1b[8$", extendedKey(scan::END)},
        {"\x1b[2~", extendedKey(scan::INSERT)},
        {"\x1bOP", f1},
        {"\x1b[[A", f1},
        {"\x1b[11~", f1},
        {"\x1b[[E", extendedKey(scan::F5)},
        {"\x1b[17~", extendedKey(scan::F6)},
        {"\x1b[21~", extendedKey(scan::F10)},
        {"\x1b[23~", extendedKey(scan::F11)},
        {"\x1b[24~", extendedKey(scan::F12)},
        {"\x1b[1;2P", extendedKey(84)},    // Shift+F1
        {"\x1bO2P", extendedKey(84)},      // Shift+F1, older form
        {"\x1b[11^", extendedKey(94)},     // rxvt Ctrl+F1
        {"\x1b[1;3S", extendedKey(107)},   // Alt+F4
        {"\x1b[24;5~", extendedKey(138)},  // Ctrl+F12
        {"\x1b[25~", extendedKey(86)},     // rxvt Shift+F3
        {"\x1b[Z", extendedKey(15)},       // Shift+Tab
        {"\x1bOM", characterKey(13)},      // keypad Enter
        {"\x1bOp", characterKey('0')},
        {"\x1bOk", characterKey('+')},
        // Alt
        {"\x1b"
         "a",
         extendedKey(30)},
        {"\x1bZ", extendedKey(44)},
        {"\x1b"
         "1",
         extendedKey(120)},
        {"\x1b"
         "0",
         extendedKey(129)},
        {"\x1b.", extendedKey(52)},
        {"\x1b{", extendedKey(26)},  // Shift changes nothing under Alt
        {"\x1b!", extendedKey(120)},
        {"\x1b ", characterKey(' ')},
        {"\x1b\x7f", characterKey(8)},
        // UTF-8
        {"\xC3\xA9", characterKey(130)},      // é
        {"\xE2\x96\x91", characterKey(176)},  // light shade
        {"\xE2\x82\xAC", characterKey('?')},  // euro sign: not in the set
        {"\xE2\x86\x90", characterKey('?')},  // left arrow: the picture of 27, not Esc
        {"\xF0\x9F\x98\x80", characterKey('?')},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        feed(decoder, c.bytes, T0);
        // Asked at the very moment of arrival, so no timeout can have helped: a key that came only
        // after a wait would leave this result empty.
        EXPECT_EQ(drain(decoder, T0), Keys{c.key}) << testing::PrintToString(c.bytes);
        EXPECT_EQ(decoder.deadline(), std::nullopt) << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, LoneEscapeBecomesEscOnlyAfterItsTimeout) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    feed(decoder, "\x1b", T0);
    // At this point ESC may still be the key itself or the start of a sequence or an Alt key, so
    // the decoder must hold it and name a deadline.
    EXPECT_EQ(decoder.nextKey(T0), std::nullopt);
    EXPECT_EQ(decoder.deadline(), T0 + KeyDecoder::ESCAPE_TIMEOUT);
    EXPECT_EQ(decoder.nextKey(T0 + KeyDecoder::ESCAPE_TIMEOUT - 1ms), std::nullopt);
    // The deadline itself already counts as expired; 1 ms earlier the answer is still nothing. A
    // caller that sleeps until deadline() and then asks gets its key without a second wait.
    EXPECT_EQ(decoder.nextKey(*decoder.deadline()), ESC);
    EXPECT_EQ(decoder.deadline(), std::nullopt);
}

// Each of these bytes would join an ESC that came just before it: '[', 'O' and ']' open sequences
// and 'a' would make Alt+A.
TEST(KeyDecoder, ByteAfterTheEscapeTimeoutIsAKeyOfItsOwn) {
    // Decided by arrival times, not by when the caller asks.
    for (const char* next : {"[", "O", "a", "]"}) {
        KeyDecoder decoder;
        feed(decoder, "\x1b", T0);
        // Arrives exactly at the timeout, which is already too late to join. No key is asked for
        // between the two feeds, so the decoder has to remember when each byte came.
        feed(decoder, next, T0 + KeyDecoder::ESCAPE_TIMEOUT);
        // The extra parentheses are for the preprocessor: braces do not protect a comma inside a
        // macro argument. The same holds for the other lists of several keys below.
        EXPECT_EQ(drain(decoder, T0 + KeyDecoder::ESCAPE_TIMEOUT), (Keys{ESC, KeyText(next)}))
            << next;
    }
}

TEST(KeyDecoder, SequenceSplitOverReadsStaysOneKey) {
    KeyDecoder decoder;
    feed(decoder, "\x1b", T0);
    feed(decoder, "[", T0 + 20ms);
    EXPECT_EQ(decoder.nextKey(T0 + 20ms), std::nullopt);
    // The wait is counted from the latest byte, not from the ESC, and after '[' it is the sequence
    // timeout that applies.
    EXPECT_EQ(decoder.deadline(), T0 + 20ms + KeyDecoder::SEQUENCE_TIMEOUT);
    feed(decoder, "5", T0 + 60ms);
    // 90 ms after the ESC but only 30 ms after the '5', so the sequence is still alive. A timer
    // that ran from the first byte could give up here.
    EXPECT_EQ(decoder.nextKey(T0 + 90ms), std::nullopt);
    feed(decoder, "~", T0 + 90ms);
    EXPECT_EQ(drain(decoder, T0 + 90ms), Keys{extendedKey(scan::PAGE_UP)});
}

TEST(KeyDecoder, SequenceThatNeverCompletesIsOneKeyAfterAShortSilence) {
    // The Alt key of the byte after ESC: what Alt+[, Alt+Shift+O, Alt+] and
    // Alt+Shift+P send, and what a sequence cut short began as.
    const KeyText altBracket = extendedKey(26);
    struct Case {
        std::string bytes;
        KeyText key;
    };
    // The bytes after the introducer leave no trace: "\x1b[1;" gives the one key Alt+[ and neither
    // '1' nor ';', and the whole of "0;title" goes with Alt+]. A doubled ESC in front changes
    // nothing in the result.
    const std::vector<Case> cases{
        {"\x1b[", altBracket},      {"\x1bO", extendedKey(24)},  {"\x1b]", extendedKey(27)},
        {"\x1bP", extendedKey(25)}, {"\x1b_", extendedKey(130)}, {"\x1b[5", altBracket},
        {"\x1b[1;", altBracket},    {"\x1b[[", altBracket},      {"\x1b[M!", altBracket},
        {"\x1b[<0;1", altBracket},  {"\x1bO5", extendedKey(24)}, {"\x1b]0;title", extendedKey(27)},
        {"\x1b\x1b[", altBracket},  {"\x1b\x1b[5", altBracket},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        feed(decoder, c.bytes, T0);
        EXPECT_EQ(decoder.nextKey(T0), std::nullopt) << testing::PrintToString(c.bytes);
        // This fixes an upper limit for SEQUENCE_TIMEOUT: above 50 ms nothing would be decided
        // yet. The terminfo test further down still expects silence after 40 ms, so the constant
        // has to lie above 40 and at most at 50.
        EXPECT_EQ(decoder.nextKey(T0 + 50ms), c.key) << testing::PrintToString(c.bytes);
        EXPECT_EQ(decoder.deadline(), std::nullopt) << testing::PrintToString(c.bytes);
        // The next key typed is a key of its own, not the sequence's end.
        feed(decoder, "x", T0 + 100ms);
        EXPECT_EQ(drain(decoder, T0 + 100ms), Keys{characterKey('x')})
            << testing::PrintToString(c.bytes);
    }
}

TEST(KeyDecoder, SequenceThatNeverCompletesAndTheNextKeyAreTwoKeys) {
    for (const char* next : {"x", "~", "5", "\x1b[6~"}) {
        KeyDecoder decoder;
        feed(decoder, "\x1b[", T0);
        // The second input comes exactly at the timeout, and both are in the decoder before the
        // first question. '5' or '~' would fit the open sequence if only the bytes counted.
        feed(decoder, next, T0 + KeyDecoder::SEQUENCE_TIMEOUT);
        // The expected second key is what a fresh decoder makes of `next` alone. front() needs at
        // least one key there, so an entry added to this list must not be input that gets dropped.
        EXPECT_EQ(drain(decoder, T0 + 1s), (Keys{extendedKey(26), settled(next).front()})) << next;
    }
}

TEST(KeyDecoder, InputThatIsNoKeyIsDroppedWhole) {
    // Several entries hold bytes that would be keys elsewhere: the paste contains a CR and a whole
    // PgUp sequence, and only its end marker closes it. The runs of 100 and 200 characters check
    // that overlong input is still followed to its terminator.
    const std::vector<std::string> cases{
        "\x1b[99z",
        "\x1b[?1;2c",       // device attributes reply
        "\x1b[24;80R",      // cursor position report
        "\x1b[1;2$y",       // mode report: '$' as an intermediate
        "\x1b[M \xff\xa0",  // X10 mouse, positions past 127
        "\x1b[<0;10;20M",
        "\x1b[<0;10;20m",  // SGR mouse
        "\x1b[I",
        "\x1b[O",                          // focus
        "\x1b]11;rgb:0000/0000/0000\x07",  // OSC ended by BEL
        "\x1b]2;title\x1b\\",              // OSC ended by ST
        "\x1bP1$r0m\x1b\\",                // DCS
        "\x1b_app\x1b\\",                  // APC
        "\x1b\\",                          // a lone string terminator
        "\x1b[200~pasted \x1b text\r\x1b[5~\x1b[201~",
        "\x1b[" + std::string(100, '1') + "~",
        "\x1b]" + std::string(200, 'a') + "\x07",
        "\x1b[1;2$3~",  // parameter after an intermediate
    };
    for (const std::string& bytes : cases) {
        // The 'x' arrives together with the input, so no gap separates them. If the decoder
        // stopped too early, remains of the input would show as keys; if too late, the 'x' would
        // be swallowed.
        EXPECT_EQ(settled(bytes + "x"), Keys{characterKey('x')}) << testing::PrintToString(bytes);
    }
}

// The terminal's answers to the colour questions come in among the keys,
// split anywhere over reads: they are kept whole and never become keys.
TEST(KeyDecoder, AnswersAreKeptWholeAndTheKeysAroundThemStayInOrder) {
    const std::string rendition = "\x1bP1$r0;48:2::1:2:3m\x1b\\";
    const std::string capability = "\x1bP1+r524742\x1b\\";
    const std::string attributes = "\x1b[?64;1;2;6;22c";
    // The lone ESC at the end must still become Esc after its timeout, although an answer stands
    // directly before it.
    const std::string input =
        "a" + capability + "b\x1b[5~" + rendition + "\x1b[A" + attributes + "\x1b";
    // Runs up to and including the full length, so both ends are tried: an empty first read and an
    // empty second one. In between, each answer is cut at each of its bytes, also between the ESC
    // and the '\\' that end a string.
    for (std::size_t split = 0; split <= input.size(); ++split) {
        KeyDecoder decoder;
        feed(decoder, input.substr(0, split), T0);
        Keys keys = drain(decoder, T0);
        feed(decoder, input.substr(split), T0 + 1ms);
        for (const KeyText& key : drain(decoder, T0 + 1ms)) keys.push_back(key);
        for (const KeyText& key : drain(decoder, T0 + 1h)) keys.push_back(key);
        EXPECT_EQ(keys, (Keys{characterKey('a'), characterKey('b'), extendedKey(scan::PAGE_UP),
                              extendedKey(scan::UP), ESC}))
            << split;
        // The answers come back in order of arrival and byte for byte, with introducer and
        // terminator. awaitAnswers() was not called here: answers are collected without it.
        EXPECT_EQ(decoder.takeAnswers(),
                  (std::vector<std::string>{capability, rendition, attributes}))
            << split;
        // Taking the answers also removes them, so a second call finds none.
        EXPECT_TRUE(decoder.takeAnswers().empty());
    }
    // Other strings and replies are no answers to anything asked.
    KeyDecoder decoder;
    feed(decoder, "\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[24;80R\x1b_app\x1b\\", T0);
    EXPECT_EQ(drain(decoder, T0 + 1h), Keys{});
    EXPECT_TRUE(decoder.takeAnswers().empty());
}

// While answers are awaited, what only a terminal sends stays one answer
// however its bytes are spread over reads, in either form, and a string
// cancelled by CAN or SUB is nothing at all.
TEST(KeyDecoder, InputThatMayBeAnAnswerIsReadAsOneWhileAnswersAreAwaited) {
    struct Chunk {
        // A std::string can be built from the single char of the byte-by-byte case below as well
        // as from a literal.
        std::string bytes;
        std::chrono::milliseconds after;  // since the chunk before
    };
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
        std::vector<std::string> answers;
        bool awaited = true;
        bool utf8 = true;
    };
    const std::string rendition = "\x1bP1$r0;48:2::1:2:3m\x1b\\";
    const std::string capability = "\x1bP1+r524742\x1b\\";
    const std::string attributes = "\x1b[?64;1c";
    // 125 bytes before any terminator. The cases using it expect neither an answer nor a key, so a
    // string of this length is given up as an answer but still consumed up to its ST or its cancel
    // byte.
    const std::string longString = "\x1bP1+r" + std::string(120, 'A');
    std::vector<Chunk> byteByByte;
    // 21 and 8 bytes make 29 chunks. The first comes at T0 + 45 ms and the last at T0 + 1305 ms,
    // so the whole exchange takes far longer than any single gap.
    for (const char byte : rendition + attributes) byteByByte.push_back({{byte}, 45ms});
    // 0x9B, 0x90 and 0x9C are the one-byte forms of ESC [, ESC P and ESC \\. Those cases expect
    // the same strings as the two-byte forms: answers are handed out in the 7-bit spelling,
    // whichever form came in. CAN is 0x18 and SUB is 0x1A.
    const std::vector<Case> cases{
        {"two reads 70 ms apart", {{"\x1bP1$r0;48", 0ms}, {":2::1:2:3m\x1b\\", 70ms}}, {rendition}},
        {"the ESC alone first", {{"\x1b", 0ms}, {"P1+r524742\x1b\\", 70ms}}, {capability}},
        {"the ESC of ST alone", {{"\x1bP1+r524742\x1b", 0ms}, {"\\", 70ms}}, {capability}},
        {"the CSI reply's ESC [ alone", {{"\x1b[", 0ms}, {"?64;1c", 70ms}}, {attributes}},
        {"a byte every 45 ms", byteByByte, {rendition, attributes}},
        {"a long string split", {{longString, 0ms}, {"AAAA\x1b\\", 70ms}}, {}},
        {"a long string's ST split", {{longString + "\x1b", 0ms}, {"\\", 70ms}}, {}},
        {"8-bit DA1 reply", {{"\x9b?64;1c", 0ms}}, {attributes}},
        {"8-bit DA1 reply, not UTF-8", {{"\x9b?64;1c", 0ms}}, {attributes}, true, false},
        {"8-bit DA1 reply unasked", {{"\x9b?64;1c", 0ms}}, {attributes}, false},
        {"8-bit DCS and ST",
         {{"\x90"
           "1$r0;48:2::1:2:3m\x9c",
           0ms}},
         {rendition}},
        {"8-bit DCS split",
         {{"\x90"
           "1+r5247",
           0ms},
          {"42\x9c", 70ms}},
         {capability}},
        {"7-bit DCS, 8-bit ST", {{"\x1bP1+r524742\x9c", 0ms}}, {capability}},
        {"cancelled by CAN", {{"\x1bP1$r0;48:2::1:2:3m\x18", 0ms}}, {}},
        {"cancelled by SUB", {{"\x1bP1+r5247", 0ms}, {"42\x1a", 70ms}}, {}},
        {"8-bit, cancelled",
         {{"\x90"
           "1+r524742\x18",
           0ms}},
         {},
         true,
         false},
        {"a long string cancelled", {{longString + "\x1a", 0ms}}, {}},
        {"cancelled unasked", {{"\x1bP1+r524742\x18", 0ms}}, {}, false},
        {"a CSI reply cancelled", {{"\x1b[?64;1\x18", 0ms}}, {}},
        {"an OSC split", {{"\x1b]11;rgb:00", 0ms}, {"00/0000/0000\x1b\\", 70ms}}, {}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder({}, c.utf8);
        if (c.awaited) decoder.awaitAnswers(T0);
        KeyClock::time_point at = T0;
        Keys keys;
        for (const Chunk& chunk : c.chunks) {
            at += chunk.after;
            // Asked before the chunk is fed, as a caller would whose wait ran out just then. A
            // decoder that gave up on the held part during a 70 ms gap would show it here as a
            // key.
            for (const KeyText& key : drain(decoder, at)) keys.push_back(key);
            feed(decoder, chunk.bytes, at);
            for (const KeyText& key : drain(decoder, at)) keys.push_back(key);
        }
        // The next key typed is a key again.
        feed(decoder, "x", at + 1s);
        for (const KeyText& key : drain(decoder, at + 1s)) keys.push_back(key);
        // Exactly one key for the whole case: no part of an answer, of a cancelled string or of a
        // string that is no answer may show up, and nothing may stay open and take the 'x'.
        EXPECT_EQ(keys, Keys{characterKey('x')}) << c.what;
        EXPECT_EQ(decoder.takeAnswers(), c.answers) << c.what;
    }
}

TEST(KeyDecoder, AnswersAreAwaitedUntilDeviceAttributesOrTheBound) {
    // A key typed after a held ESC is no answer: Esc, then that key, at once.
    for (const char* next : {"x", "O", "\x1b[5~"}) {
        KeyDecoder typed;
        typed.awaitAnswers(T0);
        feed(typed, "\x1b", T0);
        feed(typed, next, T0 + 60ms);
        // After the held ESC, "\x1b[5~" gives Esc and PgUp, not Alt+PgUp, and 'O' is the letter,
        // not the start of a keypad or function key.
        EXPECT_EQ(drain(typed, T0 + 60ms), (Keys{ESC, settled(next).front()})) << next;
    }
    KeyDecoder decoder;
    EXPECT_EQ(decoder.answersAwaitedUntil(), std::nullopt);
    decoder.awaitAnswers(T0);
    EXPECT_EQ(decoder.answersAwaitedUntil(), T0 + KeyDecoder::ANSWER_BOUND);
    // A lone ESC is held while an answer may start with it.
    feed(decoder, "\x1b", T0 + 10ms);
    // The bound runs from the call of awaitAnswers() at T0, not from the ESC 10 ms later, and it
    // takes the place of the usual escape timeout.
    EXPECT_EQ(decoder.deadline(), T0 + KeyDecoder::ANSWER_BOUND);
    EXPECT_EQ(drain(decoder, T0 + 100ms), Keys{});
    EXPECT_EQ(drain(decoder, T0 + KeyDecoder::ANSWER_BOUND), Keys{ESC});
    // Each answer prolongs the wait; DA1's reply ends it.
    feed(decoder, "\x1bP1$r0m\x1b\\", T0 + 140ms);
    EXPECT_EQ(drain(decoder, T0 + 140ms), Keys{});
    EXPECT_EQ(decoder.answersAwaitedUntil(), T0 + 140ms + KeyDecoder::ANSWER_BOUND);
    // The ESC stands behind the reply in the same read. The reply has ended the wait by the time
    // the ESC is looked at, so the ordinary escape timeout applies to it, counted from this
    // arrival.
    feed(decoder, "\x1b[?64c\x1b", T0 + 200ms);
    EXPECT_EQ(drain(decoder, T0 + 200ms), Keys{});
    EXPECT_EQ(decoder.answersAwaitedUntil(), std::nullopt);
    EXPECT_EQ(decoder.deadline(), T0 + 200ms + KeyDecoder::ESCAPE_TIMEOUT);
    EXPECT_EQ(drain(decoder, T0 + 1s), Keys{ESC});
    // Past the bound, keys are read as ever.
    decoder.awaitAnswers(T0 + 1s);
    feed(decoder, "\x1b", T0 + 2s);
    EXPECT_EQ(decoder.deadline(), T0 + 2s + KeyDecoder::ESCAPE_TIMEOUT);
}

TEST(KeyDecoder, ByteThatNoSequenceCanContinueEndsItAsAKey) {
    const KeyText altBracket = extendedKey(26);
    // CR cannot be part of the sequence, so "\x1b[5" closes as Alt+[ with its '5' lost, and CR is
    // then read afresh as Enter. In the cases below the ending byte is likewise not lost but
    // starts its own key, even if it is an ESC.
    EXPECT_EQ(settled("\x1b[5\r"), (Keys{altBracket, characterKey(13)}));
    EXPECT_EQ(settled("\x1b[ "), (Keys{altBracket, characterKey(' ')}));
    EXPECT_EQ(settled("\x1b[5\x1b[6~"), (Keys{altBracket, extendedKey(scan::PAGE_DOWN)}));
    EXPECT_EQ(settled("\x1b[\xC3\xA9"), (Keys{altBracket, characterKey(130)}));
    EXPECT_EQ(settled("\x1bO\x7f"), (Keys{extendedKey(24), characterKey(8)}));
    // Inside a string an ESC may be the first half of ST. Followed by '[' it is not, so the string
    // closes as Alt+] and the ESC opens the next sequence.
    EXPECT_EQ(settled("\x1b]0;t\x1b[6~"), (Keys{extendedKey(27), extendedKey(scan::PAGE_DOWN)}));
}

TEST(KeyDecoder, MalformedUtf8ByteIsAKeyOfItsOwn) {
    const KeyText unknown = characterKey('?');
    EXPECT_EQ(settled("\x80"), Keys{unknown});
    EXPECT_EQ(settled("\xFF"), Keys{unknown});
    EXPECT_EQ(settled("\xE9"), Keys{unknown});
    EXPECT_EQ(settled("\xC0\xAF"), (Keys{unknown, unknown}));    // overlong
    // Round brackets pick the vector constructor that takes a count: three times '?', one for each
    // byte. ED A0 80 would spell U+D800.
    EXPECT_EQ(settled("\xED\xA0\x80"), (Keys(3, unknown)));      // surrogate
    EXPECT_EQ(settled("\xF4\x90\x80\x80"), (Keys(4, unknown)));  // past U+10FFFF
    // Cut off before its third byte, the character gives one '?' for each byte it had, and the 'a'
    // that broke it is kept.
    EXPECT_EQ(settled("\xE2\x82"
                      "a"),
              (Keys{unknown, unknown, characterKey('a')}));
    // The second C3 breaks the first one but is itself a valid start: it goes on with A9 to é
    // instead of being thrown away too.
    EXPECT_EQ(settled("\xC3\xC3\xA9"), (Keys{unknown, characterKey(130)}));
}

TEST(KeyDecoder, PasteWithoutEndMarkerEndsAtTheFirstLongGap) {
    EXPECT_GT(KeyDecoder::PASTE_TIMEOUT, KeyDecoder::SEQUENCE_TIMEOUT);
    KeyDecoder decoder;
    feed(decoder, "\x1b[200~abc", T0);
    feed(decoder, "def", T0 + KeyDecoder::PASTE_TIMEOUT - 1ms);
    // The paste timer starts anew with each read. "def" comes 1 ms before the limit and is still
    // pasted text; 'x' comes a full PASTE_TIMEOUT after "def", since (2P - 1) - (P - 1) = P, and
    // so is typed.
    feed(decoder, "x", T0 + 2 * KeyDecoder::PASTE_TIMEOUT - 1ms);
    EXPECT_EQ(drain(decoder, T0 + 2s), Keys{characterKey('x')});
}

TEST(KeyDecoder, EscapeBeforeAnEscapeAloneIsEsc) {
    KeyDecoder decoder;
    feed(decoder, "\x1b\x1b", T0);
    EXPECT_EQ(drain(decoder, T0), Keys{});  // rxvt's Alt may still be on its way
    EXPECT_EQ(drain(decoder, T0 + KeyDecoder::ESCAPE_TIMEOUT), (Keys{ESC, ESC}));
    // Before a sequence that is no key, too.
    EXPECT_EQ(settled("\x1b\x1b[I"), Keys{ESC});
    EXPECT_EQ(settled("\x1b\x1b[200~text\x1b[201~"), Keys{ESC});
}

TEST(KeyDecoder, TerminfoSequencesWinOverBuiltInForms) {
    const KeyText f9 = extendedKey(scan::F9);
    const std::vector<KeySequence> terminfo{
        {"\x1b[5~", extendedKey(scan::PAGE_DOWN)},
        {"\x1b[3;3z", f9},
        {"\x1b[3;3", extendedKey(scan::F8)},  // a prefix of another: used only if nothing follows
        {"\x1b[6~", ""},
    };
    EXPECT_EQ(settled("\x1b[5~", KeyDecoder{terminfo}), Keys{extendedKey(scan::PAGE_DOWN)});
    EXPECT_EQ(settled("\x1b[6~x", KeyDecoder{terminfo}), Keys{characterKey('x')});
    EXPECT_EQ(settled("\x1b[3;3", KeyDecoder{terminfo}), Keys{extendedKey(scan::F8)});
    // An ESC before an entry's sequence is Alt, as before a built-in one.
    EXPECT_EQ(settled("\x1b\x1b[5~", KeyDecoder{terminfo}), Keys{extendedKey(161)});

    KeyDecoder decoder{terminfo};
    feed(decoder, "\x1b[3;3", T0);
    // The bytes so far already match the F8 entry in full, but the longer F9 entry may still
    // follow, so the match is held until the timeout or the next byte.
    EXPECT_EQ(decoder.nextKey(T0 + 40ms), std::nullopt);
    feed(decoder, "z", T0 + 40ms);
    EXPECT_EQ(drain(decoder, T0 + 40ms), Keys{f9});
}

// A printable byte is its key at once, unless an entry's sequence begins
// with it.
TEST(KeyDecoder, PrintableBytesWaitOnlyWhereASequenceBeginsWithThem) {
    const std::vector<KeySequence> terminfo{{"xy", extendedKey(scan::F1)}};
    KeyDecoder decoder{terminfo};
    feed(decoder, "ax", T0);
    EXPECT_EQ(decoder.nextKey(T0), characterKey('a'));
    // 'x' is held because "xy" begins with it, while the 'a' before it was handed out without
    // delay.
    EXPECT_EQ(decoder.nextKey(T0), std::nullopt);
    feed(decoder, "y", T0 + 1ms);
    EXPECT_EQ(drain(decoder, T0 + 1ms), Keys{extendedKey(scan::F1)});
    // 'z' rules the entry out; the held 'x' is then given back as its own key, ahead of the 'z'.
    EXPECT_EQ(settled("xz", KeyDecoder{terminfo}), (Keys{characterKey('x'), characterKey('z')}));
}

TEST(KeyDecoder, WithoutUtf8EveryByteIsOneKey) {
    KeyDecoder decoder{{}, false};
    // settled() works on a copy, so this decoder has no bytes in it when the mode is switched
    // below.
    EXPECT_EQ(settled("\xC3\xA9", decoder), (Keys{characterKey(0xC3), characterKey(0xA9)}));
    decoder.setUtf8Input(true);
    EXPECT_EQ(settled("\xC3\xA9", decoder), Keys{characterKey(130)});
}

TEST(KeyDecoder, Utf8CharacterSplitOverReadsIsOneKey) {
    KeyDecoder decoder;
    feed(decoder, "\xE2", T0);
    feed(decoder, "\x96", T0 + 40ms);
    // The wait restarts with each byte here too: the last byte comes 80 ms after the first but
    // only 40 ms after the one before it.
    EXPECT_EQ(decoder.nextKey(T0 + 40ms), std::nullopt);
    feed(decoder, "\x91", T0 + 80ms);
    EXPECT_EQ(drain(decoder, T0 + 80ms), Keys{characterKey(176)});
}

TEST(KeyDecoder, ClearDropsWhatWaits) {
    KeyDecoder decoder;
    // Three finished keys nobody has asked for and one open sequence: clear() must drop both
    // kinds. If the open part survived, the 'x' fed later could be taken as its continuation.
    feed(decoder, "abc\x1b[", T0);
    decoder.clear();
    EXPECT_EQ(decoder.deadline(), std::nullopt);
    EXPECT_EQ(decoder.nextKey(T0 + 1h), std::nullopt);
    feed(decoder, "x", T0 + 1h);
    EXPECT_EQ(drain(decoder, T0 + 1h), Keys{characterKey('x')});
}

TEST(KeyDecoder, EveryByteAloneIsOneKeyAndLeavesNothingPending) {
    for (bool utf8 : {true, false}) {
        for (int value = 0; value < 256; ++value) {
            const std::string bytes(1, static_cast<char>(value));
            // Covers the bytes that other tests treat as special: NUL, ESC (decided by its
            // timeout) and lone UTF-8 or C1 bytes. None may vanish or give two keys.
            EXPECT_EQ(settled(bytes, KeyDecoder{{}, utf8}).size(), 1u)
                << value << (utf8 ? " utf8" : "");
        }
    }
}

TEST(KeyDecoder, SplittingWithinTheTimeoutsNeverChangesTheKeys) {
    // Complete sequences stand beside bare beginnings and loose bytes such as "[", "5" and "~", so
    // that chance joins them into sequences that no list would name.
    const std::vector<std::string> fragments{
        "a",
        "\r",
        "\x1b",
        "\x1b\x1b",
        "\x1b[5~",
        "\x1b[1;5A",
        "\x1bOP",
        "\x1b[[B",
        "\x1b[5$",
        "\x1b[5^",
        "\x1b\x1b[5~",
        "\x1b[",
        "\x1bO",
        "\x1b]",
        "\x1b[<0;1;2M",
        "\x1b[M !!",
        "\x1b]0;t\x07",
        "\x1b]0;t\x1b\\",
        "\x1b[200~pa\x1bste\x1b[201~",
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xC3",
        "\x80",
        "[",
        "O",
        "5",
        ";",
        "~",
        "\x7f",
        std::string("\x1b") + "a",
        "\x1b[" + std::string(70, '2') + "~",
    };
    // The fixed seed gives the same streams on each run with the same standard library; the
    // distribution's results may differ between libraries, so the failure message prints the
    // stream itself.
    std::mt19937 random(20240601);
    // A number from 0 to n - 1. n must be at least 1, as n - 1 would wrap around for 0.
    auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 400; ++round) {
        std::string stream;
        for (int i = 0; i < 30; ++i) {
            if (below(4) == 0) {
                stream += static_cast<char>(below(256));
            } else {
                stream += fragments[below(fragments.size())];
            }
        }
        // Fed in one read, the stream has no gaps at all, so this result is what each way of
        // splitting it has to match.
        const Keys whole = settled(stream);

        KeyDecoder decoder;
        Keys split;
        KeyClock::time_point at = T0;
        for (std::size_t start = 0; start < stream.size();) {
            // From 1 to 8 bytes, never more than are left. The loop condition keeps at least one
            // byte left here, as below() needs.
            const std::size_t length = 1 + below(std::min<std::size_t>(8, stream.size() - start));
            feed(decoder, std::string_view(stream).substr(start, length), at);
            for (const KeyText& key : drain(decoder, at)) split.push_back(key);
            start += length;
            const bool afterEscape = stream[start - 1] == '\x1b';
            const auto limit =
                afterEscape ? KeyDecoder::ESCAPE_TIMEOUT : KeyDecoder::SEQUENCE_TIMEOUT;
            // The pause is at most 1 ms short of the timeout that applies after the last byte,
            // because a byte arriving exactly at the timeout no longer joins. The count is used as
            // milliseconds, so both constants must be given in that unit.
            at += std::chrono::milliseconds(below(static_cast<std::size_t>(limit.count())));
        }
        for (const KeyText& key : drain(decoder, at + 1h)) split.push_back(key);
        ASSERT_EQ(split, whole) << "round " << round << " " << testing::PrintToString(stream);
    }
}

}  // namespace
}  // namespace tomepeek
