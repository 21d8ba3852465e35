// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "console/terminal.h"

namespace tomepeek::test_support {

// Thrown when the program waits for a key the script does not have, so a
// test that would hang fails instead.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

// Thrown by present() when a scripted termination is due, as the real
// terminal unwinds on a termination signal.
struct ScriptedTermination {};

// A terminal that plays back a script of keys and records what the program
// asks of it. Each waitForInput takes a snapshot of the screen.
class ScriptedTerminal : public Terminal {
  public:
    explicit ScriptedTerminal(std::vector<KeyText> keys = {}) : keys_(keys.begin(), keys.end()) {}

    KeyText pollKey() override {
        ++polls;
        if (keys_.empty() || !inputReady_) return {};
        KeyText key = keys_.front();
        keys_.pop_front();
        inputReady_ = false;
        return key;
    }
    void waitForInput(Screen& screen) override {
        ++waits;
        frames.push_back(screen);
        screen.acknowledgeChanges();
        if (keys_.empty()) throw ScriptExhausted();
        inputReady_ = true;
    }
    void present(Screen& screen) override {
        if (interruptDue()) {
            interruptAfter = -1;
            if (interruptTerminates) throw ScriptedTermination{};
        }
        frames.push_back(screen);
        screen.acknowledgeChanges();
    }
    bool interruptPending() override {
        ++interruptChecks;
        return interruptDue();
    }
    void discardTypeAhead() override { ++discards; }
    void pause(std::chrono::milliseconds length) override { pauses.push_back(length); }
    bool standardInputIsConsole() const override { return inputIsConsole; }
    bool standardOutputIsConsole() const override { return outputIsConsole; }
    void writeStandardOutput(std::string_view bytes) override { standardOutput.append(bytes); }

    void addKeys(std::vector<KeyText> keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
    std::size_t keysLeft() const { return keys_.size(); }

    // A signal that comes once interruptPending() was asked this often; -1 for none.
    int interruptAfter = -1;
    bool interruptTerminates = true;  // else it only asks for a frame, as a resize does
    int interruptChecks = 0;

    bool inputIsConsole = true;
    bool outputIsConsole = true;
    std::string standardOutput;
    std::vector<Screen> frames;
    std::vector<std::chrono::milliseconds> pauses;
    int polls = 0;
    int waits = 0;
    int discards = 0;

  private:
    bool interruptDue() const { return interruptAfter >= 0 && interruptChecks >= interruptAfter; }

    std::deque<KeyText> keys_;
    bool inputReady_ = false;
};

}  // namespace tomepeek::test_support
