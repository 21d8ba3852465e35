// SPDX-License-Identifier: MIT
#include "terminal/capabilities/colour_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/colour_form_name.h"

namespace tomepeek {
namespace {

using test_support::nameOf;
using enum ColourForm;

TerminalEnvironment environmentOf(const char* term, const char* colourTerm = "",
                                  bool screen = false) {
    TerminalEnvironment environment;
    environment.term = term;
    environment.colourTerm = colourTerm;
    environment.insideScreen = screen;
    return environment;
}

ColourProbe planFor(const TerminalEnvironment& environment) {
    return ColourProbe::plan(environment, loadTerminalCapabilities(environment, true, {}));
}

// Asked only where the answer could change the form and the terminal takes
// control strings without showing them.
TEST(ColourProbe, AsksOnlyTerminalsThatTakeTheQuestionsAndMightShowMore) {
    const struct {
        TerminalEnvironment environment;
        bool asked;
    } cases[] = {
        {environmentOf("xterm"), true},
        {environmentOf("xterm-256color"), true},
        {environmentOf("screen"), true},  // GNU screen's entry, not inside it: tmux
        {environmentOf("no-such-terminal-here"), false},
        {environmentOf("xterm-kitty-not-installed"), true},
        {environmentOf("xterm-256color", "truecolor"), false},  // settled
        {environmentOf("xterm-256color", "", true), false},     // inside GNU screen
        {environmentOf("linux"), false},
        {environmentOf("vt100"), false},
        {environmentOf("vt52"), false},
        {environmentOf("xterm-mono"), false},  // no colours chosen
    };
    for (const auto& c : cases) {
        const bool asked = planFor(c.environment).stage() == ColourProbe::Stage::ready;
        EXPECT_EQ(asked, c.asked) << c.environment.term << " COLORTERM=" << c.environment.colourTerm
                                  << " STY " << c.environment.insideScreen;
    }
}

const std::string DA1 = "\x1b[?64;1;2;6;9;15;18;21;22c";

// DA1 alone first: a terminal that does not answer it would show a control
// string as text.
TEST(ColourProbe, AsksDeviceAttributesAloneAndTheColoursOnlyAfterItsReply) {
    ColourProbe probe = planFor(environmentOf("xterm"));
    EXPECT_EQ(probe.questions(), "\x1b[c");
    probe.markAsked();
    EXPECT_EQ(probe.stage(), ColourProbe::Stage::askedAttributes);
    EXPECT_EQ(probe.questions(), "");
    probe.take("\x1bP1+r524742\x1b\\");  // no answer to anything asked yet
    EXPECT_FALSE(probe.hasQuestions());
    EXPECT_EQ(nameOf(probe.take(DA1)), nameOf(sixteen));
    EXPECT_EQ(probe.stage(), ColourProbe::Stage::coloursReady);
    EXPECT_EQ(probe.questions(),
              "\x1bP+q524742;5463;636F6C6F7273\x1b\\"
              "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\"
              "\x1b[c");
    probe.markAsked();
    EXPECT_EQ(probe.stage(), ColourProbe::Stage::askedColours);
    EXPECT_EQ(probe.questions(), "");
}

// Only DA1's reply decides, so a batch of answers makes one switch at most.
TEST(ColourProbe, TheFormChangesOnlyAtTheEndOfTheBatchAndOnlyUpwards) {
    const struct {
        const char* term;
        std::vector<std::string> answers;
        ColourForm before, after;
    } cases[] = {
        // xterm keeps the direct colour it was set (and answers no XTGETTCAP).
        {"xterm", {"\x1bP1$r0;48:2::1:2:3m\x1b\\"}, sixteen, direct},
        {"xterm-256color", {"\x1bP1$r48;2;1;2;3m\x1b\\"}, indexed, direct},
        {"xterm", {"\x1bP1$r0;48:2:1:2:3m\x1b\\"}, sixteen, direct},
        {"xterm", {"\x1bP1+r524742\x1b\\"}, sixteen, direct},                // RGB
        {"xterm", {"\x1bP1+r5463\x1b\\"}, sixteen, direct},                  // Tc
        {"xterm", {"\x1bP1+r636F6C6F7273=323536\x1b\\"}, sixteen, indexed},  // colors=256
        {"xterm", {"\x1bP1$r0;48;5;16m\x1b\\"}, sixteen, indexed},  // kept as a palette entry
        {"xterm", {"\x1bP1$r48:5:16m\x1b\\"}, sixteen, indexed},
        {"xterm-256color", {"\x1bP1+r636F6C6F7273=38\x1b\\"}, indexed, indexed},  // colors=8
        {"xterm-256color", {"\x1bP1$r0;48;5;16m\x1b\\"}, indexed, indexed},
        {"xterm", {"\x1bP0+r524742\x1b\\", "\x1bP0$r\x1b\\"}, sixteen, sixteen},    // refused
        {"xterm", {"\x1bP1+r52474=\x1b\\", "\x1bP1$r0m\x1b\\"}, sixteen, sixteen},  // nonsense
        {"xterm", {}, sixteen, sixteen},  // DA1 alone, as tmux answers
        {"xterm-256color",
         {"\x1bP1$r0m\x1b\\"},
         indexed,
         indexed},  // xterm.js: the colour not kept
        // Not the colour asked, though its text is in them.
        {"xterm", {"\x1bP1$r48;2;1;2;30m\x1b\\"}, sixteen, sixteen},
        {"xterm", {"\x1bP1$r148;2;1;2;3m\x1b\\"}, sixteen, sixteen},
        {"xterm", {"\x1bP1$r0;48:2::1:2:30m\x1b\\"}, sixteen, sixteen},
        {"xterm",
         {"\x1bP1$r38;5;48;2;1;2;3m\x1b\\"},
         sixteen,
         sixteen},                                                   // foreground 48, then 2;1;2;3
        {"xterm", {"\x1bP1$r38;2;1;2;3m\x1b\\"}, sixteen, sixteen},  // the foreground
        {"xterm", {"\x1bP1$r148:5:16m\x1b\\"}, sixteen, sixteen},
        {"xterm", {"\x1bP1$r48;5;m\x1b\\"}, sixteen, sixteen},
    };
    for (const auto& c : cases) {
        ColourProbe probe = planFor(environmentOf(c.term));
        probe.markAsked();
        probe.take(DA1);
        probe.markAsked();
        for (const std::string& answer : c.answers) {
            EXPECT_EQ(nameOf(probe.take(answer)), nameOf(c.before)) << c.term;
        }
        EXPECT_EQ(probe.stage(), ColourProbe::Stage::askedColours);
        const std::string shown = c.answers.empty() ? "" : c.answers.front();
        EXPECT_EQ(nameOf(probe.take(DA1)), nameOf(c.after)) << c.term << " " << shown;
        EXPECT_EQ(probe.stage(), ColourProbe::Stage::answered);
        // Late answers change nothing.
        EXPECT_EQ(nameOf(probe.take("\x1bP1+r524742\x1b\\")), nameOf(c.after));
    }
}

TEST(ColourProbe, AnswersBeforeTheQuestionsCountForNothing) {
    ColourProbe probe = planFor(environmentOf("xterm"));
    EXPECT_EQ(nameOf(probe.take("\x1bP1+r524742\x1b\\")), nameOf(sixteen));
    EXPECT_EQ(nameOf(probe.take("\x1b[?64c")), nameOf(sixteen));
    EXPECT_EQ(probe.stage(), ColourProbe::Stage::ready);
}

}  // namespace
}  // namespace tomepeek
