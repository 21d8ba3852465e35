// SPDX-License-Identifier: MIT
#include "terminal/keys/key_decoder.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>

#include "console/code_page_437.h"
#include "console/utf8_decoder.h"
#include "terminal/keys/escape_keys.h"
#include "terminal/keys/sequence_bytes.h"

namespace tomepeek {

namespace {

constexpr std::uint8_t ESCAPE = ESC_CODE;
constexpr std::uint8_t BELL = 7;
constexpr std::uint8_t DEL = 127;
constexpr std::uint8_t CANCEL = 0x18;      // CAN
constexpr std::uint8_t SUBSTITUTE = 0x1A;  // SUB
constexpr std::uint8_t DCS8 = 0x90;
constexpr std::uint8_t CSI8 = 0x9B;
constexpr std::uint8_t ST8 = 0x9C;
constexpr unsigned char BACKSPACE = 8;
constexpr unsigned char CTRL_AT_SCAN_CODE = 3;
// Stand-in for a typed character the PC character set lacks.
constexpr unsigned char UNMAPPED_CHARACTER = '?';

bool cancels(std::uint8_t b) {
    return b == CANCEL || b == SUBSTITUTE;
}
bool introducesString(std::uint8_t afterEscape) {
    return afterEscape == ']' || afterEscape == 'P' || afterEscape == '_';
}

KeyText typedCharacter(char32_t character) {
    // Below 128 the set has only ASCII and the pictures of the control codes;
    // a picture must not turn into Esc or Ctrl-something.
    const auto byte = unicodeToCodePage437(character);
    return characterKey(byte && *byte >= 128 ? *byte : UNMAPPED_CHARACTER);
}

}  // namespace

// Reads one key's worth of bytes from the pending input, from byte `start`
// on. Only bytes that arrived close enough to their predecessor count as
// part of the same key; a later byte means the key before it has timed out,
// whenever nextKey happens to be asked.
class KeyDecoder::Scan {
  public:
    // `afterAlt`: an ESC before `start` is already read as Alt.
    explicit Scan(const KeyDecoder& decoder, std::size_t start = 0, bool afterAlt = false)
        : decoder_(decoder),
          in_(decoder.pending_),
          start_(start),
          size_(in_.size() - start),
          afterAlt_(afterAlt),
          answerAwaited_(decoder.awaitingAt(arrival(0))) {
        const std::size_t limit = std::min(size_, MAX_SEQUENCE_LENGTH + 1);
        reach_ = 1;
        while (reach_ < limit && joins(reach_)) ++reach_;
    }

    Step run() const {
        if (auto step = terminfo()) return *step;
        return builtIn();
    }

  private:
    static Step now(Outcome outcome) { return {std::nullopt, std::move(outcome)}; }
    static Outcome key(std::size_t length, KeyText text) { return {length, std::move(text)}; }
    static Outcome drop(std::size_t length) { return {length, std::nullopt}; }
    static Outcome answer(std::size_t length) {
        Outcome outcome = drop(length);
        outcome.answer = true;
        return outcome;
    }

    std::chrono::milliseconds gapBefore(std::size_t i) const {
        return i == 1 && at(0) == ESCAPE ? ESCAPE_TIMEOUT : SEQUENCE_TIMEOUT;
    }
    // Whether byte i came soon enough to belong with the bytes before it.
    bool joins(std::size_t i) const {
        const KeyClock::time_point last = arrival(i - 1);
        if (answerOpen(i)) return arrival(i) < last + ANSWER_TIMEOUT;
        if (arrival(i) < last + gapBefore(i)) return true;
        // Later than a key's bytes come, only what goes on with an answer.
        const bool continuesAnswer =
            answerOpen(i + 1) || (i == 1 && at(0) == ESCAPE && at(1) == '[');
        return answerAwaited_ && continuesAnswer && arrival(i) < latestArrival(i);
    }
    // The latest time byte i may come and still belong with the bytes before
    // it, whatever it turns out to be.
    KeyClock::time_point latestArrival(std::size_t i) const {
        const KeyClock::time_point last = arrival(i - 1);
        if (answerOpen(i)) return last + ANSWER_TIMEOUT;
        const KeyClock::time_point latest = last + gapBefore(i);
        const std::optional<AnswerWait>& awaited = decoder_.awaited_;
        if (!awaited || !answerAwaited_ || (at(0) != ESCAPE && !eightBitForm())) return latest;
        return std::max(latest, awaited->until);
    }
    // The 8-bit form of a DCS or a CSI reply, where such bytes are no characters.
    bool eightBitForm() const {
        return (at(0) == DCS8 || at(0) == CSI8) && (decoder_.utf8Input_ || answerAwaited_);
    }
    // Whether the `count` bytes from the start begin an answer: a control
    // string or a CSI reply, begun while answers are awaited.
    bool answerOpen(std::size_t count) const {
        if (!answerAwaited_) return false;
        if (at(0) == DCS8) return true;
        if (at(0) == CSI8) return count >= 2 && at(1) == '?';
        if (at(0) != ESCAPE || count < 2) return false;
        if (introducesString(at(1))) return true;
        return at(1) == '[' && count >= 3 && at(2) == '?';
    }
    // A byte's own key, as ordinary input gives it.
    KeyText byteKey(std::uint8_t b) const {
        return characterKey(b >= 0x80 && decoder_.utf8Input_ ? UNMAPPED_CHARACTER : b);
    }
    bool has(std::size_t i) const { return i < reach_; }
    std::uint8_t at(std::size_t i) const { return in_[start_ + i].value; }
    KeyClock::time_point arrival(std::size_t i) const { return in_[start_ + i].arrival; }
    std::string bytes(std::size_t from, std::size_t to) const {
        std::string out;
        for (std::size_t i = from; i < to; ++i) out += static_cast<char>(at(i));
        return out;
    }

    // Byte i is needed but not (yet) part of this key: `fallback` applies once
    // it is certain that it will not come.
    Step needMore(std::size_t i, Outcome fallback) const {
        if (i < size_) return now(std::move(fallback));
        return {latestArrival(i), std::move(fallback)};
    }

    // The first `length` bytes of an escape sequence that stops short: one
    // key, the one ESC and the byte after it stand for (Alt+[ for ESC [).
    // Never Esc, never the key the sequence would have been. An 8-bit
    // introducer is a key of its own, as a byte that begins no character
    // is; the bytes after it are looked at afresh.
    Outcome unfinished(std::size_t length) const {
        if (at(0) != ESCAPE) return key(1, byteKey(at(0)));
        return key(length, altKey(at(1)).value_or(characterKey(at(1))));
    }
    // The same for input that may be an answer: an answer cut short is dropped.
    Outcome cutShort(std::size_t length) const {
        return answerOpen(length) ? drop(length) : unfinished(length);
    }

    std::optional<Step> terminfo() const {
        const KeySequence* match = nullptr;
        bool longerPossible = false;
        for (const KeySequence& sequence : decoder_.sequences_) {
            const std::size_t length = sequence.bytes.size();
            const std::size_t compared = std::min(length, reach_);
            bool same = true;
            for (std::size_t i = 0; i < compared && same; ++i) {
                same = static_cast<std::uint8_t>(sequence.bytes[i]) == at(i);
            }
            if (!same) continue;
            if (length > reach_) {
                longerPossible = true;
            } else if (match == nullptr || length > match->bytes.size()) {
                match = &sequence;
            }
        }
        auto outcomeOf = [](const KeySequence& sequence) {
            return sequence.key.empty() ? drop(sequence.bytes.size())
                                        : key(sequence.bytes.size(), sequence.key);
        };
        if (longerPossible) {
            return needMore(reach_, match ? outcomeOf(*match) : builtIn().outcome);
        }
        if (match) return now(outcomeOf(*match));
        return std::nullopt;
    }

    Step builtIn() const {
        if (at(0) == ESCAPE) return escapeSequence();
        if (eightBitForm()) return at(0) == DCS8 ? controlString(1) : eightBitControlSequence();
        return ordinary();
    }

    // Only a reply: keys come in 7-bit form.
    Step eightBitControlSequence() const {
        if (!has(1)) return needMore(1, key(1, byteKey(CSI8)));
        if (at(1) != '?') return now(key(1, byteKey(CSI8)));
        return controlSequence(1);
    }

    Step ordinary() const {
        const std::uint8_t b = at(0);
        if (b == DEL) return now(key(1, characterKey(BACKSPACE)));
        if (b == 0) return now(key(1, extendedKey(CTRL_AT_SCAN_CODE)));
        if (b < 0x80 || !decoder_.utf8Input_) return now(key(1, characterKey(b)));
        return utf8Character();
    }

    Step utf8Character() const {
        // A byte that begins no whole character is a key of its own; the
        // bytes after it are looked at afresh.
        const Outcome malformed = key(1, characterKey(UNMAPPED_CHARACTER));
        Utf8Decoder decoder;
        for (std::size_t i = 0;; ++i) {
            if (!has(i)) return needMore(i, malformed);
            const Utf8Decoder::Result result = decoder.feed(at(i));
            if (const auto* character = std::get_if<char32_t>(&result)) {
                return now(key(i + 1, typedCharacter(*character)));
            }
            if (std::holds_alternative<Utf8Decoder::Invalid>(result)) return now(malformed);
        }
    }

    Step escapeSequence() const {
        if (!has(1)) return needMore(1, key(1, characterKey(ESCAPE)));
        const std::uint8_t b = at(1);
        switch (b) {
            case ESCAPE:
                return afterAlt_ ? now(key(1, characterKey(ESCAPE))) : altWithSequence();
            case '[':
                return controlSequence(2);
            case 'O':
                return singleShift();
            case ']':  // OSC
            case 'P':  // DCS
            case '_':  // APC
                return controlString(2);
            case '\\':  // the end of a string whose start was dropped
                return now(drop(2));
            default:
                break;
        }
        if (auto alt = altKey(b)) return now(key(2, *alt));
        // Alt with a key the PC has no Alt code for: that key on its own.
        return now(drop(1));
    }

    // rxvt sends Alt with a key that has a sequence of its own as an ESC
    // before that sequence. An ESC before a bare Esc, or before input that
    // is no key, is Esc.
    Step altWithSequence() const {
        Step step = Scan(decoder_, start_ + 1, true).run();
        Outcome& outcome = step.outcome;
        if (outcome.key && outcome.consume >= 2) {
            outcome = key(outcome.consume + 1, withAlt(*outcome.key));
        } else {
            outcome = key(1, characterKey(ESCAPE));
        }
        return step;
    }

    // `from`: where the parameters start, after ESC [ or the 8-bit CSI.
    Step controlSequence(std::size_t from) const {
        if (!has(from)) return needMore(from, unfinished(from));
        if (from == 2 && at(2) == '[') {
            if (!has(3)) return needMore(3, unfinished(3));
            if (!continuesSequence(at(3))) return now(unfinished(3));
            auto function = linuxFunctionKey(static_cast<char>(at(3)));
            return now(function ? key(4, *function) : drop(4));
        }
        if (from == 2 && at(2) == 'M') {
            // X10 mouse report: three raw bytes of button and position.
            for (std::size_t i = 3; i < 6; ++i) {
                if (!has(i)) return needMore(i, unfinished(i));
            }
            return now(drop(6));
        }
        const bool reply = at(from) == '?';
        std::size_t parametersEnd = 0;
        bool malformed = false;
        for (std::size_t i = from;; ++i) {
            if (i >= MAX_SEQUENCE_LENGTH) return now({i, std::nullopt, Skipping::sequenceTail});
            if (!has(i)) return needMore(i, cutShort(i));
            const std::uint8_t b = at(i);
            if (reply && cancels(b)) return now(drop(i + 1));
            if (!continuesSequence(b)) return now(cutShort(i));
            if (parametersEnd == 0 && (isParameter(b) || isIntermediate(b))) {
                // rxvt ends Shift+key forms with '$' right after the number.
                if (b == '$' && i > from && onlyDigits(from, i)) {
                    return finishControl(from, i, i, b);
                }
                if (isIntermediate(b)) parametersEnd = i;
                continue;
            }
            if (isParameter(b)) {
                malformed = true;
                continue;
            }
            if (isIntermediate(b)) continue;
            if (malformed) return now(drop(i + 1));
            return finishControl(from, parametersEnd == 0 ? i : parametersEnd, i, b);
        }
    }

    // A blank, a control byte or one past ASCII is part of no sequence a
    // terminal sends: it is a key of its own, typed after the sequence.
    static bool continuesSequence(std::uint8_t b) { return b > 0x20 && b < 0x7F; }

    bool onlyDigits(std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to; ++i) {
            if (at(i) < '0' || at(i) > '9') return false;
        }
        return true;
    }

    Step finishControl(std::size_t from, std::size_t parametersEnd, std::size_t finalAt,
                       std::uint8_t final) const {
        const std::string params = bytes(from, parametersEnd);
        const std::string intermediates = bytes(parametersEnd, finalAt);
        const std::size_t length = finalAt + 1;
        if (intermediates.empty() && final == '~') {
            if (params == "200") return now({.consume = length, .skipping = Skipping::paste});
            if (params == "201") return now({.consume = length, .endsPaste = true});
        }
        // DA1's reply, the last of a batch of questions.
        if (final == 'c' && params.starts_with('?')) return now(answer(length));
        return now(
            {.consume = length, .key = csiKey(params, intermediates, static_cast<char>(final))});
    }

    Step singleShift() const {
        for (std::size_t i = 2;; ++i) {
            if (i >= MAX_SEQUENCE_LENGTH) return now({i, std::nullopt, Skipping::sequenceTail});
            if (!has(i)) return needMore(i, unfinished(i));
            const std::uint8_t b = at(i);
            if (isParameter(b)) continue;
            if (!isFinal(b)) return now(unfinished(i));
            return now({i + 1, ss3Key(bytes(2, i), static_cast<char>(b))});
        }
    }

    // `from`: where the body starts, after ESC P (], _) or the 8-bit DCS.
    Step controlString(std::size_t from) const {
        const bool dcs = at(0) == DCS8 || at(1) == 'P';
        const bool awaited = answerOpen(from);
        for (std::size_t i = from;; ++i) {
            if (i >= MAX_SEQUENCE_LENGTH) {
                return now(
                    {i, std::nullopt, awaited ? Skipping::answerTail : Skipping::stringTail});
            }
            if (!has(i)) return needMore(i, cutShort(i));
            const std::uint8_t b = at(i);
            if (b == BELL || cancels(b)) return now(drop(i + 1));
            if (b == ST8) return now(dcs ? answer(i + 1) : drop(i + 1));
            if (b == ESCAPE) {
                // An answer's ESC is the terminal's, whatever comes after it.
                if (!has(i + 1)) return needMore(i + 1, awaited ? drop(i + 1) : unfinished(i));
                // ESC \ ends the string; any other ESC starts the next key.
                if (at(i + 1) != '\\') return now(cutShort(i));
                return now(dcs ? answer(i + 2) : drop(i + 2));
            }
        }
    }

    const KeyDecoder& decoder_;
    const std::deque<Byte>& in_;
    std::size_t start_;
    std::size_t size_;
    bool afterAlt_;
    // The first byte came while answers were awaited.
    bool answerAwaited_;
    std::size_t reach_ = 0;
};

KeyDecoder::KeyDecoder(std::vector<KeySequence> terminfoSequences, bool utf8Input)
    : utf8Input_(utf8Input) {
    sequences_.reserve(terminfoSequences.size());
    for (KeySequence& sequence : terminfoSequences) {
        if (!sequence.bytes.empty() && sequence.bytes.size() <= MAX_SEQUENCE_LENGTH) {
            sequenceStarts_.set(static_cast<std::uint8_t>(sequence.bytes.front()));
            sequences_.push_back(std::move(sequence));
        }
    }
}

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, KeyClock::time_point arrival) {
    for (std::uint8_t b : bytes) pending_.push_back({b, arrival});
}

std::optional<KeyText> KeyDecoder::nextKey(KeyClock::time_point now) {
    // A printable ASCII byte that begins no sequence is its key at once, as
    // the whole scan would find: most keys are.
    if (skipping_ == Skipping::nothing && !pending_.empty()) {
        const Byte front = pending_.front();
        if (front.value >= 0x20 && front.value < DEL && !sequenceStarts_.test(front.value)) {
            lastConsumed_ = front.arrival;
            pending_.pop_front();
            return characterKey(front.value);
        }
    }
    while (!pending_.empty()) {
        const Step step = decide();
        if (step.until && now < *step.until) return std::nullopt;
        apply(step.outcome);
        if (step.outcome.key) return step.outcome.key;
    }
    return std::nullopt;
}

std::optional<KeyClock::time_point> KeyDecoder::deadline() const {
    if (pending_.empty()) return std::nullopt;
    const Step step = decide();
    return step.until ? *step.until : pending_.front().arrival;
}

void KeyDecoder::clear() {
    if (!pending_.empty()) lastConsumed_ = pending_.back().arrival;
    pending_.clear();
}

KeyDecoder::Step KeyDecoder::decide() const {
    if (skipping_ != Skipping::nothing) return decideSkipping();
    return Scan(*this).run();
}

KeyDecoder::Step KeyDecoder::decideSkipping() const {
    const Byte& front = pending_.front();
    // A gap means whatever was being skipped is over (a lost end marker).
    auto gap = SEQUENCE_TIMEOUT;
    if (skipping_ == Skipping::paste) gap = PASTE_TIMEOUT;
    if (skipping_ == Skipping::answerTail) gap = ANSWER_TIMEOUT;
    if (front.arrival - lastConsumed_ >= gap) return {std::nullopt, {0, std::nullopt}};
    const std::uint8_t b = front.value;
    switch (skipping_) {
        case Skipping::sequenceTail:
            if (isParameter(b) || isIntermediate(b))
                return {std::nullopt, {1, std::nullopt, skipping_}};
            return {std::nullopt, {isFinal(b) ? 1u : 0u, std::nullopt}};
        case Skipping::stringTail:
            if (b == BELL || b == ST8 || cancels(b)) return {std::nullopt, {1, std::nullopt}};
            // ESC ends the string; the ESC \ that follows is dropped as such.
            if (b == ESCAPE) return {std::nullopt, {0, std::nullopt}};
            return {std::nullopt, {1, std::nullopt, skipping_}};
        case Skipping::answerTail:
            return decideAnswerTail();
        case Skipping::paste:
            break;
        case Skipping::nothing:
            return Scan(*this).run();
    }
    if (b != ESCAPE) return {std::nullopt, {1, std::nullopt, skipping_}};
    const Step step = Scan(*this).run();
    const Skipping after = step.outcome.endsPaste ? Skipping::nothing : Skipping::paste;
    return {step.until, {step.outcome.consume, std::nullopt, after}};
}

// The rest of an overlong answer: its ESC is the terminal's too, also when
// the backslash after it comes in a later read.
KeyDecoder::Step KeyDecoder::decideAnswerTail() const {
    const Byte& front = pending_.front();
    const std::uint8_t b = front.value;
    if (b == BELL || b == ST8 || cancels(b)) return {std::nullopt, {1, std::nullopt}};
    if (b != ESCAPE) return {std::nullopt, {1, std::nullopt, skipping_}};
    if (pending_.size() < 2 || pending_[1].arrival - front.arrival >= ANSWER_TIMEOUT) {
        return {front.arrival + ANSWER_TIMEOUT, {1, std::nullopt}};
    }
    // Any other ESC starts the next key.
    return {std::nullopt, {pending_[1].value == '\\' ? 2u : 0u, std::nullopt}};
}

std::vector<std::string> KeyDecoder::takeAnswers() {
    return std::exchange(answers_, {});
}

void KeyDecoder::awaitAnswers(KeyClock::time_point asked) {
    awaited_ = AnswerWait{asked, asked + ANSWER_BOUND};
}

std::optional<KeyClock::time_point> KeyDecoder::answersAwaitedUntil() const {
    if (!awaited_) return std::nullopt;
    return awaited_->until;
}

// In 7-bit form, whichever form it came in. DA1's reply ends the wait for
// answers; any other answer to the questions prolongs it.
void KeyDecoder::keepAnswer(std::size_t length) {
    std::string& answer = answers_.emplace_back();
    for (std::size_t i = 0; i < length; ++i) answer += static_cast<char>(pending_[i].value);
    if (answer.front() == static_cast<char>(DCS8)) answer.replace(0, 1, "\x1bP");
    if (answer.front() == static_cast<char>(CSI8)) answer.replace(0, 1, "\x1b[");
    if (answer.back() == static_cast<char>(ST8)) answer.replace(answer.size() - 1, 1, "\x1b\\");
    if (answer.starts_with("\x1b[")) {
        awaited_.reset();
    } else if (awaited_ && awaitingAt(pending_.front().arrival)) {
        awaited_->until = std::max(awaited_->until, pending_[length - 1].arrival + ANSWER_BOUND);
    }
}

void KeyDecoder::apply(const Outcome& outcome) {
    if (outcome.answer) keepAnswer(outcome.consume);
    for (std::size_t i = 0; i < outcome.consume; ++i) {
        lastConsumed_ = pending_.front().arrival;
        pending_.pop_front();
    }
    skipping_ = outcome.skipping;
}

}  // namespace tomepeek
