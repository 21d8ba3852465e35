/*
 * Turns the timestamped bytes a terminal sends into PC-style key texts, one key at a time. feed()
 * queues bytes with their arrival time; nextKey() decides on the front of the queue and applies
 * the result, again and again, until a key comes out, the queue is empty or more input must be
 * awaited. Deciding only looks at the queue; apply() then removes the bytes and sets the skipping
 * state, which carries an unfinished paste or overlong sequence into the next decision. Terminfo
 * sequences take precedence over the built-in escape forms, and deadline() tells the caller when
 * to ask again.
 */
#include "terminal/key_decoder.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "console/code_page_437.h"
#include "terminal/escape_keys.h"

namespace tomepeek {

namespace {

constexpr std::uint8_t escape = 27;
constexpr std::uint8_t bell = 7;
constexpr std::uint8_t del = 127;
constexpr unsigned char backspace = 8;
constexpr unsigned char ctrlAtScanCode = 3;
// Stand-in for a typed character the PC character set lacks.
constexpr unsigned char unmappedCharacter = '?';

bool isParameter(std::uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
bool isIntermediate(std::uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}
bool isFinal(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

KeyText typedCharacter(char32_t character) {
    // Below 128 the set has only ASCII and the pictures of the control codes;
    // a picture must not turn into Esc or Ctrl-something.
    const auto byte = unicodeToCodePage437(character);
    return characterKey(byte && *byte >= 128 ? *byte : unmappedCharacter);
}

}  // namespace

// Reads one key's worth of bytes from the front of the pending input. Only
// bytes that arrived close enough to their predecessor count as part of the
// same key; a later byte means the key before it has timed out, whenever
// nextKey happens to be asked.
class KeyDecoder::Scan {
  public:
    // The window extends one byte past maxSequenceLength because controlString() may meet an ESC
    // at the last permitted index and still has to see the byte after it. The queue must not be
    // empty, since run() reads its first byte unchecked; nextKey() and deadline() test for that.
    explicit Scan(const KeyDecoder& decoder) : decoder_(decoder), in_(decoder.pending_) {
        const std::size_t limit = std::min(in_.size(), maxSequenceLength + 1);
        reach_ = 1;
        // A gap equal to the timeout already splits: when the third byte came that late, reach_
        // stays 2 however many bytes are queued behind it.
        while (reach_ < limit &&
               in_[reach_].arrival - in_[reach_ - 1].arrival < gapBefore(reach_)) {
            ++reach_;
        }
    }

    Step run() const {
        if (auto step = terminfo()) return *step;
        return builtIn();
    }

  private:
    static Step now(Outcome outcome) { return {std::nullopt, std::move(outcome)}; }
    static Outcome key(std::size_t length, KeyText text) { return {length, std::move(text)}; }
    static Outcome drop(std::size_t length) { return {length, std::nullopt}; }

    // The gap after a leading ESC has its own limit because it is what tells the Esc key from the
    // start of a sequence.
    std::chrono::milliseconds gapBefore(std::size_t i) const {
        return i == 1 && in_[0].value == escape ? escapeTimeout : sequenceTimeout;
    }
    bool has(std::size_t i) const { return i < reach_; }
    std::uint8_t at(std::size_t i) const { return in_[i].value; }
    std::string bytes(std::size_t from, std::size_t to) const {
        std::string out;
        for (std::size_t i = from; i < to; ++i) out += static_cast<char>(at(i));
        return out;
    }

    // Byte i is needed but not (yet) part of this key: `fallback` applies once
    // it is certain that it will not come.
    Step needMore(std::size_t i, Outcome fallback) const {
        // A queued byte outside the window came too late, so the fallback is final. Otherwise the
        // deadline counts from the last byte received, not from the moment of asking.
        if (i < in_.size()) return now(std::move(fallback));
        return {in_[i - 1].arrival + gapBefore(i), std::move(fallback)};
    }

    // Finds the longest complete terminfo match, but holds it back while a longer sequence still
    // agrees with the bytes so far. Nothing is returned when no sequence agrees, which leaves the
    // input to builtIn().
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
            // The bytes agree as far as they go, but the sequence needs more of them than the
            // window holds.
            if (length > reach_) {
                longerPossible = true;
            } else if (match == nullptr || length > match->bytes.size()) {
                match = &sequence;
            }
        }
        // A sequence listed without a key is still consumed whole, so its bytes do not show up as
        // typed characters.
        auto outcomeOf = [](const KeySequence& sequence) {
            return sequence.key.empty() ? drop(sequence.bytes.size())
                                        : key(sequence.bytes.size(), sequence.key);
        };
        if (longerPossible) {
            // Only the outcome of builtIn() is kept: with ESC alone pending and a listed sequence
            // starting with ESC, the Esc key is reported once the wait is over.
            return needMore(reach_, match ? outcomeOf(*match) : builtIn().outcome);
        }
        if (match) return now(outcomeOf(*match));
        return std::nullopt;
    }

    Step builtIn() const { return at(0) == escape ? escapeSequence() : ordinary(); }

    Step ordinary() const {
        const std::uint8_t b = at(0);
        if (b == del) return now(key(1, characterKey(backspace)));
        // The PC reports Ctrl+@ as an extended key, so byte 0 cannot pass through as a character.
        if (b == 0) return now(key(1, extendedKey(ctrlAtScanCode)));
        if (b < 0x80 || !decoder_.utf8Input_) return now(key(1, characterKey(b)));
        return utf8Character();
    }

    // Decodes one UTF-8 character from its lead byte and six bits of each continuation byte. For
    // C3 A9, the lead leaves 3, and 3 << 6 | 0x29 gives U+00E9.
    Step utf8Character() const {
        const std::uint8_t lead = at(0);
        std::size_t length = 0;
        char32_t character = 0;
        // The first continuation byte's range excludes overlong forms,
        // surrogates and values past U+10FFFF.
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            character = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            character = lead & 0x0Fu;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            character = lead & 0x07u;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            // A stray continuation byte or an impossible lead is dropped alone, so decoding
            // resumes at the very next byte.
            return now(drop(1));
        }
        for (std::size_t i = 1; i < length; ++i) {
            if (!has(i)) return needMore(i, drop(i));
            const std::uint8_t b = at(i);
            if (b < low || b > high) return now(drop(i));  // b starts whatever comes next
            character = (character << 6) | (b & 0x3Fu);
            // The narrowed range applies to the first continuation byte only; later ones may be
            // anything from 0x80 to 0xBF.
            low = 0x80;
            high = 0xBF;
        }
        return now(key(length, typedCharacter(character)));
    }

    Step escapeSequence() const {
        if (!has(1)) return needMore(1, key(1, characterKey(escape)));
        const std::uint8_t b = at(1);
        switch (b) {
            case escape:
                // Only the first ESC is consumed; the second may begin a sequence of its own.
                return now(key(1, characterKey(escape)));
            case '[':
                return controlSequence();
            case 'O':
                return singleShift();
            case ']':  // OSC
            case 'P':  // DCS
            case '_':  // APC
                return controlString();
            case '\\':  // the end of a string whose start was dropped
                return now(drop(2));
            default:
                break;
        }
        if (auto alt = altKey(b)) return now(key(2, *alt));
        // Alt with a key the PC has no Alt code for: that key on its own.
        return now(drop(1));
    }

    // Parses what follows ESC [. The Linux console and mouse forms are tested first because their
    // bytes do not follow the general pattern of parameters, intermediates and a final, and the
    // loop below would end them too early.
    Step controlSequence() const {
        if (!has(2)) return needMore(2, drop(2));
        if (at(2) == '[') {
            if (!has(3)) return needMore(3, drop(3));
            // A byte that cannot belong to the sequence is left in the queue as the start of the
            // next key.
            if (at(3) < 0x20 || at(3) > 0x7E) return now(drop(3));
            auto function = linuxFunctionKey(static_cast<char>(at(3)));
            return now(function ? key(4, *function) : drop(4));
        }
        if (at(2) == 'M') {
            // X10 mouse report: three raw bytes of button and position.
            for (std::size_t i = 3; i < 6; ++i) {
                if (!has(i)) return needMore(i, drop(i));
            }
            return now(drop(6));
        }
        // Index of the first intermediate byte, or 0 while there is none; 0 is free for that
        // because parameters start at index 2.
        std::size_t parametersEnd = 0;
        bool malformed = false;
        for (std::size_t i = 2;; ++i) {
            // Too long to be a key: what has been read is dropped, and decideSkipping() removes
            // the rest up to the final byte.
            if (i >= maxSequenceLength) return now({i, std::nullopt, Skipping::sequenceTail});
            if (!has(i)) return needMore(i, drop(i));
            const std::uint8_t b = at(i);
            if (parametersEnd == 0 && (isParameter(b) || isIntermediate(b))) {
                // rxvt ends Shift+key forms with '$' right after the number.
                if (b == '$' && i > 2 && onlyDigits(2, i)) return finishControl(2, i, i, b);
                if (isIntermediate(b)) parametersEnd = i;
                continue;
            }
            if (isParameter(b)) {
                // A parameter after an intermediate breaks the order, yet scanning goes on to the
                // final so that the whole sequence is dropped rather than its tail being typed.
                malformed = true;
                continue;
            }
            if (isIntermediate(b)) continue;
            if (isFinal(b)) {
                if (malformed) return now(drop(i + 1));
                return finishControl(2, parametersEnd == 0 ? i : parametersEnd, i, b);
            }
            return now(drop(i));  // a control byte cannot be inside; it is a key of its own
        }
    }

    // Tells a key such as ESC [ 23 $ from a reply such as ESC [ ? 7 ; 1 $ y, where '$' is an
    // intermediate and the final is still to come.
    bool onlyDigits(std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to; ++i) {
            if (at(i) < '0' || at(i) > '9') return false;
        }
        return true;
    }

    // The final byte's index gives the length, so the sequence is consumed even when csiKey()
    // knows no key for it.
    Step finishControl(std::size_t from, std::size_t parametersEnd, std::size_t finalAt,
                       std::uint8_t final) const {
        const std::string params = bytes(from, parametersEnd);
        const std::string intermediates = bytes(parametersEnd, finalAt);
        const std::size_t length = finalAt + 1;
        if (intermediates.empty() && final == '~') {
            // Bracketed paste: 200~ starts skipping the pasted text, and 201~ sets endsPaste,
            // which decideSkipping() needs to see to stop.
            if (params == "200") return now({length, std::nullopt, Skipping::paste});
            if (params == "201") return now({length, std::nullopt, Skipping::nothing, true});
        }
        return now({length, csiKey(params, intermediates, static_cast<char>(final))});
    }

    // Reads ESC O with optional parameters before the final. ESC O 5 P passes "5" and 'P' to
    // ss3Key(), where 5 - 1 = 4 means Ctrl, giving Ctrl+F1.
    Step singleShift() const {
        for (std::size_t i = 2;; ++i) {
            if (i >= maxSequenceLength) return now({i, std::nullopt, Skipping::sequenceTail});
            if (!has(i)) return needMore(i, drop(i));
            const std::uint8_t b = at(i);
            if (isParameter(b)) continue;
            if (!isFinal(b)) return now(drop(i));
            return now({i + 1, ss3Key(bytes(2, i), static_cast<char>(b))});
        }
    }

    Step controlString() const {
        for (std::size_t i = 2;; ++i) {
            if (i >= maxSequenceLength) return now({i, std::nullopt, Skipping::stringTail});
            if (!has(i)) return needMore(i, drop(i));
            if (at(i) == bell) return now(drop(i + 1));
            if (at(i) == escape) {
                if (!has(i + 1)) return needMore(i + 1, drop(i + 1));
                // Any ESC ends the string; only ESC \ belongs to it.
                return now(drop(at(i + 1) == '\\' ? i + 2 : i));
            }
        }
    }

    const KeyDecoder& decoder_;
    const std::deque<Byte>& in_;
    std::size_t reach_ = 0;
};

KeyDecoder::KeyDecoder(std::vector<KeySequence> terminfoSequences, bool utf8Input)
    : utf8Input_(utf8Input) {
    for (KeySequence& sequence : terminfoSequences) {
        // An empty sequence would match any input and consume nothing, so nextKey() could loop
        // forever.
        if (!sequence.bytes.empty() && sequence.bytes.size() <= maxSequenceLength) {
            sequences_.push_back(std::move(sequence));
        }
    }
}

// The bytes of one call share an arrival time, so no gap arises between them.
void KeyDecoder::feed(std::span<const std::uint8_t> bytes, KeyClock::time_point arrival) {
    for (std::uint8_t b : bytes) pending_.push_back({b, arrival});
}

// Loops because dropped bytes yield no key. It ends: a step that consumes nothing also leaves the
// skipping state, and the Scan that follows consumes at least one byte.
std::optional<KeyText> KeyDecoder::nextKey(KeyClock::time_point now) {
    while (!pending_.empty()) {
        const Step step = decide();
        if (step.until && now < *step.until) return std::nullopt;
        apply(step.outcome);
        if (step.outcome.key) return step.outcome.key;
    }
    return std::nullopt;
}

// Without a wait the front byte's arrival is returned, a time already reached, so the caller can
// ask nextKey() at once. Nothing is returned when no bytes are pending.
std::optional<KeyClock::time_point> KeyDecoder::deadline() const {
    if (pending_.empty()) return std::nullopt;
    const Step step = decide();
    return step.until ? *step.until : pending_.front().arrival;
}

// skipping_ is left as it is and the last discarded arrival is remembered, so the rest of a paste
// that follows closely is still skipped.
void KeyDecoder::clear() {
    if (!pending_.empty()) lastConsumed_ = pending_.back().arrival;
    pending_.clear();
}

KeyDecoder::Step KeyDecoder::decide() const {
    if (skipping_ != Skipping::nothing) return decideSkipping();
    return Scan(*this).run();
}

// Decides how much of the front belongs to what is being skipped. Consuming 0 bytes only ends the
// skipping; the same byte is then decoded afresh.
KeyDecoder::Step KeyDecoder::decideSkipping() const {
    const Byte& front = pending_.front();
    // A gap means whatever was being skipped is over (a lost end marker).
    if (front.arrival - lastConsumed_ >= sequenceTimeout) return {std::nullopt, {0, std::nullopt}};
    const std::uint8_t b = front.value;
    switch (skipping_) {
        case Skipping::sequenceTail:
            if (isParameter(b) || isIntermediate(b))
                return {std::nullopt, {1, std::nullopt, skipping_}};
            // A final byte belongs to the overlong sequence and goes with it; any other byte here
            // starts the next key.
            return {std::nullopt, {isFinal(b) ? 1u : 0u, std::nullopt}};
        case Skipping::stringTail:
            if (b == bell) return {std::nullopt, {1, std::nullopt}};
            // ESC ends the string; the ESC \ that follows is dropped as such.
            if (b == escape) return {std::nullopt, {0, std::nullopt}};
            return {std::nullopt, {1, std::nullopt, skipping_}};
        case Skipping::paste:
            break;
        case Skipping::nothing:
            return Scan(*this).run();
    }
    if (b != escape) return {std::nullopt, {1, std::nullopt, skipping_}};
    // Only an ESC can begin the end marker, so a full scan runs here. Its wait is kept, which lets
    // a marker split across reads complete, while keys found inside the paste are discarded.
    Step step = Scan(*this).run();
    step.outcome.key.reset();
    step.outcome.skipping = step.outcome.endsPaste ? Skipping::nothing : Skipping::paste;
    return step;
}

// The outcome must not consume more bytes than are pending. The arrival of the last one removed is
// what decideSkipping() measures its gap from.
void KeyDecoder::apply(const Outcome& outcome) {
    for (std::size_t i = 0; i < outcome.consume; ++i) {
        lastConsumed_ = pending_.front().arrival;
        pending_.pop_front();
    }
    skipping_ = outcome.skipping;
}

}  // namespace tomepeek
