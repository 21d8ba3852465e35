// SPDX-License-Identifier: MIT
#pragma once

#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/key_text.h"
#include "terminal/capabilities/key_sequence.h"

namespace tomepeek {

using KeyClock = std::chrono::steady_clock;

// Turns the bytes a terminal sends into key texts. Pure: bytes and their
// arrival times in, key texts out. It reads nothing and never looks at a
// clock; the tty layer does both:
//
//     read what poll() says is ready; feed(bytes, time of the read)
//     while (auto key = nextKey(now)) deliver *key
//     sleep in poll() until deadline(), or with no timeout when it is empty
//
// What comes out:
// - A byte with a character code gives that one character: CR 13, Tab 9,
//   Ctrl-C 3 (a key, never a signal), Ctrl-letters 1-26. DEL (127), which
//   the Backspace key sends on most terminals, gives 8 as the PC's Backspace
//   does; NUL (Ctrl-Space, Ctrl-@) gives 0 and 3 as the PC's Ctrl-@ does.
// - Navigation and function keys give 0 and their PC scan code, with the
//   PC's codes for modifiers: Ctrl+PgUp 132, Alt+PgUp 153, Ctrl+Home 119,
//   Shift+F1 84, Ctrl+F1 94, Alt+F1 104 and so on; Shift leaves a navigation
//   key as it is. Alt outranks Ctrl, Ctrl outranks Shift. Both xterm's
//   modifier parameter and rxvt's forms count; an ESC that comes right
//   before another key's sequence is Alt (rxvt), one before a bare ESC or
//   before input that is no key is Esc.
// - ESC alone becomes Esc once ESCAPE_TIMEOUT passes with no further byte.
//   ESC then a printable character within ESCAPE_TIMEOUT is Alt+that key:
//   0 and the PC's Alt code (Alt+A 30, Alt+[ 26), except for the bytes that
//   start sequences. ESC then any other byte gives that byte's own key,
//   without an Esc.
// - Once a sequence is under way, its bytes may be up to SEQUENCE_TIMEOUT
//   apart. One that stops short (silence, or a byte no sequence can go on
//   with) is one key, the Alt key of its second byte, and what broke it
//   starts the next key. Complete sequences that are no key (mouse reports,
//   focus events, replies to queries, OSC/DCS/APC strings) and ones longer
//   than MAX_SEQUENCE_LENGTH are dropped whole: they give nothing, never an
//   Esc and never stray characters. The terminal's answers among them
//   (DCS strings, DA1's reply) are kept whole for takeAnswers, in their
//   7-bit form.
// - CAN and SUB cancel a control string (and a CSI reply) at once: nothing
//   of it is a key or an answer.
// - The 8-bit DCS (0x90), ST (0x9C) and CSI reply (0x9B ?) mean what their
//   7-bit pairs do: in UTF-8 input always, as they begin no character;
//   otherwise only while answers are awaited, as they may be typed
//   characters there.
// - While answers are awaited (awaitAnswers), input that begins like one
//   is read as one. An ESC that arrives then waits for its next byte until
//   the wait ends; a control string or a CSI reply (ESC [ ?) that it starts
//   stays open until its end, with up to ANSWER_TIMEOUT between its bytes,
//   whatever its length; cut off by silence, it is dropped, never keys.
// - Bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~) is dropped: pasted text
//   would page through the file blindly. A paste whose end marker never
//   comes ends at the first gap of PASTE_TIMEOUT.
// - UTF-8 input: a whole character is one key: its PC character set byte,
//   or '?' when the set lacks it (also for the set's pictures at 1-31 and
//   127, which would otherwise pose as control keys). A byte that begins no
//   whole character is '?' on its own. Without UTF-8 every byte is one key,
//   untranslated.
class KeyDecoder {
  public:
    // Long enough for the bytes of one key sent in one write; short enough
    // that Esc feels immediate.
    static constexpr std::chrono::milliseconds ESCAPE_TIMEOUT{25};
    // Allowed gap between the bytes of a sequence under way. A terminal
    // sends a key in one write; a longer gap is a key typed after it.
    static constexpr std::chrono::milliseconds SEQUENCE_TIMEOUT{50};
    // Pasted text comes in many writes; a gap this long ends a paste.
    static constexpr std::chrono::milliseconds PASTE_TIMEOUT{750};
    static constexpr std::size_t MAX_SEQUENCE_LENGTH = 64;
    // How long answers are awaited after the questions went out, and after
    // each answer to them: a terminal answers in a round trip.
    static constexpr std::chrono::milliseconds ANSWER_BOUND{150};
    // Allowed gap between the bytes of an answer: a slow link splits one
    // wherever a packet ends.
    static constexpr std::chrono::milliseconds ANSWER_TIMEOUT{500};

    // Sequences from the terminal's terminfo entry come first and win over
    // the built-in common forms; an empty key text drops the sequence.
    explicit KeyDecoder(std::vector<KeySequence> terminfoSequences = {}, bool utf8Input = true);

    void setUtf8Input(bool utf8Input) { utf8Input_ = utf8Input; }

    // Bytes read at `arrival`, in the order read.
    void feed(std::span<const std::uint8_t> bytes, KeyClock::time_point arrival);
    // The next complete key, if any. Ask until it gives nothing.
    std::optional<KeyText> nextKey(KeyClock::time_point now);
    // After nextKey gave nothing: when to ask it again, because pending
    // partial input then times out; nothing when no bytes wait, so the
    // caller sleeps with no timed wake-up.
    std::optional<KeyClock::time_point> deadline() const;
    // Drops every byte that waits (type-ahead). A paste or an overlong
    // sequence being skipped stays skipped.
    void clear();
    // The terminal's answers that input held since the last call, in order.
    std::vector<std::string> takeAnswers();
    bool hasAnswers() const { return !answers_.empty(); }
    // Questions went out at `asked`: answers are awaited until DA1's reply
    // comes, or ANSWER_BOUND passes after the questions and after the last
    // answer.
    void awaitAnswers(KeyClock::time_point asked);
    // When the wait for answers ends, as far as input has been decoded;
    // nothing when none are awaited.
    std::optional<KeyClock::time_point> answersAwaitedUntil() const;
    void stopAwaitingAnswers() { awaited_.reset(); }

  private:
    struct Byte {
        std::uint8_t value;
        KeyClock::time_point arrival;
    };
    // What the stream is inside of when the bytes at the front are no key.
    // answerTail: a string begun while answers were awaited.
    enum class Skipping { nothing, sequenceTail, stringTail, answerTail, paste };
    struct Outcome {
        std::size_t consume = 0;
        std::optional<KeyText> key{};
        Skipping skipping = Skipping::nothing;
        bool endsPaste = false;
        bool answer = false;  // the bytes consumed are an answer to a question
    };
    // `outcome` applies at once, or only from `until` on when more bytes
    // might still complete the input.
    struct Step {
        std::optional<KeyClock::time_point> until;
        Outcome outcome;
    };
    // Answers are awaited for input that arrives from `from` until `until`.
    struct AnswerWait {
        KeyClock::time_point from;
        KeyClock::time_point until;
    };
    class Scan;

    Step decide() const;
    Step decideSkipping() const;
    Step decideAnswerTail() const;
    void apply(const Outcome& outcome);
    void keepAnswer(std::size_t length);
    bool awaitingAt(KeyClock::time_point arrival) const {
        return awaited_ && arrival >= awaited_->from && arrival < awaited_->until;
    }

    std::vector<KeySequence> sequences_;
    std::bitset<256> sequenceStarts_;  // the first bytes of sequences_
    bool utf8Input_;
    std::deque<Byte> pending_;
    Skipping skipping_ = Skipping::nothing;
    KeyClock::time_point lastConsumed_{};
    std::vector<std::string> answers_;
    std::optional<AnswerWait> awaited_;
};

}  // namespace tomepeek
