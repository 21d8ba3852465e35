// SPDX-License-Identifier: MIT
// Every way a file service can fail, at every call the program makes on the
// help file, through the whole program: the report names the right error,
// and the run leaves no handle open and no file changed.

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/program_end.h"
#include "support/fake_file_services.h"
#include "support/scripted_terminal.h"
#include "viewer/program.h"
#include "viewer/run_program.h"

namespace tomepeek {
namespace {

using test_support::FakeFileServices;
using test_support::ScriptedTerminal;
using Call = FakeFileServices::Call;

constexpr int NORMAL_END = 0;  // in the table: the run ends without a report

const std::map<int, std::string> MESSAGES{
    {53, "File not found"},     {57, "Device I/O error"},       {67, "Too many files"},
    {68, "Device unavailable"}, {70, "Permission denied"},      {71, "Disk not ready"},
    {72, "Disk-media error"},   {75, "Path/File access error"}, {76, "Path not found"},
};

// What each failure leads to, by where it strikes. An open in a lesser mode
// is reached by refusing the modes before it. A file that cannot be opened
// for reading and writing is opened for writing only, where reading then
// fails; one refused for writing too opens for reading and is viewed.
// "File not found" at an open takes the create-when-missing path, and the
// creation fails since the file is there after all. The numbers are the
// errors reported; NORMAL_END means the file was viewed.
struct Expected {
    FileFailure failure;
    const char* name;
    int openReadWrite;
    int openWriteOnly;
    int openReadOnly;
    int create;
    int readOrClose;
};

// clang-format off
constexpr std::array<Expected, 11> TABLE{{
    {FileFailure::fileNotFound,     "FileNotFound",     75,     75,         75,      53,     75},
    {FileFailure::pathNotFound,     "PathNotFound",     76,     76,         76,      75,     75},
    {FileFailure::accessRefused,    "AccessRefused",    75,     NORMAL_END, 75,      75,     75},
    {FileFailure::noDirectoryEntry, "NoDirectoryEntry", 75,     75,         75,      67,     75},
    {FileFailure::sharingViolation, "SharingViolation", 75,     NORMAL_END, 70,      75,     70},
    {FileFailure::driveNotReady,    "DriveNotReady",    71,     71,         71,      71,     71},
    {FileFailure::unknownMedium,    "UnknownMedium",    72,     72,         72,      72,     72},
    {FileFailure::writeProtected,   "WriteProtected",   70,     70,         70,      70,     70},
    {FileFailure::unknownUnit,      "UnknownUnit",      68,     68,         68,      68,     68},
    {FileFailure::hardwareFailure,  "HardwareFailure",  57,     57,         57,      57,     57},
    {FileFailure::other,            "Other",            75,     75,         75,      75,     75},
}};
// clang-format on

enum class Where { openReadWrite, openWriteOnly, openReadOnly, create, read, close };

struct FaultCase {
    Where where;
    Expected expected;

    int error() const {
        switch (where) {
            case Where::openReadWrite:
                return expected.openReadWrite;
            case Where::openWriteOnly:
                return expected.openWriteOnly;
            case Where::openReadOnly:
                return expected.openReadOnly;
            case Where::create:
                return expected.create;
            default:
                return expected.readOrClose;
        }
    }
    bool atOpen() const {
        return where == Where::openReadWrite || where == Where::openWriteOnly ||
               where == Where::openReadOnly;
    }
    bool opensForWritingOnly() const {
        return where == Where::openReadWrite && (expected.failure == FileFailure::accessRefused ||
                                                 expected.failure == FileFailure::sharingViolation);
    }
    // Only a missing file is created, and only once.
    int creations() const {
        return where == Where::create || (atOpen() && expected.failure == FileFailure::fileNotFound)
                   ? 1
                   : 0;
    }
};

const std::string HELP_PATH = "/help/HELP.HLP";
const std::string CONTENTS = std::string(std::size_t{80} * 30, 'H');

void inject(FakeFileServices& files, const FaultCase& c) {
    const FileFailure failure = c.expected.failure;
    switch (c.where) {
        case Where::openReadOnly:
            files.fail(Call::open, FileFailure::accessRefused).inMode(AccessMode::writeOnly);
            [[fallthrough]];
        case Where::openWriteOnly:
            files.fail(Call::open, FileFailure::accessRefused).inMode(AccessMode::readWrite);
            files.fail(Call::open, failure)
                .inMode(c.where == Where::openWriteOnly ? AccessMode::writeOnly
                                                        : AccessMode::readOnly);
            return;
        case Where::openReadWrite:
            files.fail(Call::open, failure).inMode(AccessMode::readWrite);
            return;
        case Where::create:
            files.fail(Call::open, FileFailure::fileNotFound).times(1);
            files.fail(Call::create, failure);
            return;
        case Where::read:
            files.fail(Call::readAt, failure).times(1);
            return;
        case Where::close:
            files.fail(Call::close, failure);
            return;
    }
}

class FaultInjection : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultInjection, ReportsTheErrorAndLeavesNothingOpenOrChanged) {
    const FaultCase& c = GetParam();
    FakeFileServices files;
    files.setCurrentDirectory("/help");
    files.addFile(HELP_PATH, CONTENTS);
    inject(files, c);
    ScriptedTerminal terminal({characterKey(27)});
    terminal.outputIsConsole = false;
    Program program(terminal, files, {"help.hlp", "20"});

    const ExitStatus status = runProgram(program);

    const int error = c.error();
    if (error == NORMAL_END) {
        EXPECT_EQ(status, ExitStatus::normal);
        EXPECT_EQ(terminal.standardOutput, "");
        EXPECT_EQ(files.openModes().back(), AccessMode::readOnly);
    } else {
        EXPECT_EQ(status, ExitStatus::runTimeError);
        const std::string expected =
            "\r\n" + MESSAGES.at(error) + " in module TOMEPEEK at address ";
        EXPECT_EQ(terminal.standardOutput.substr(0, expected.size()), expected)
            << terminal.standardOutput;
    }
    EXPECT_EQ(files.openHandles(), 0u);
    EXPECT_EQ(files.contents(HELP_PATH), CONTENTS);
    EXPECT_EQ(files.count(Call::create), c.creations());
    if (c.atOpen() && error != NORMAL_END && !c.opensForWritingOnly()) {
        EXPECT_EQ(files.count(Call::readAt), 0) << "read after a failed open";
    }
}

std::vector<FaultCase> allCases() {
    std::vector<FaultCase> cases;
    for (const Where where : {Where::openReadWrite, Where::openWriteOnly, Where::openReadOnly,
                              Where::create, Where::read, Where::close}) {
        for (const Expected& expected : TABLE) cases.push_back({where, expected});
    }
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<FaultCase>& info) {
    constexpr std::array WHERE{"OpenReadWrite", "OpenWriteOnly", "OpenReadOnly",
                               "Create",        "Read",          "Close"};
    return std::string(WHERE[static_cast<std::size_t>(info.param.where)]) + "_" +
           info.param.expected.name;
}

INSTANTIATE_TEST_SUITE_P(EveryFailure, FaultInjection, ::testing::ValuesIn(allCases()), caseName);

// A termination request from the terminal at its first call of one kind.
class TerminatingTerminal : public ScriptedTerminal {
  public:
    enum class At { keyPoll, keyWait, present };

    TerminatingTerminal(At at, std::vector<KeyText> keys)
        : ScriptedTerminal(std::move(keys)), at_(at) {}

    KeyText pollKey() override {
        terminateAt(At::keyPoll);
        return ScriptedTerminal::pollKey();
    }
    void waitForInput(Screen& screen) override {
        terminateAt(At::keyWait);
        ScriptedTerminal::waitForInput(screen);
    }
    void present(Screen& screen) override {
        terminateAt(At::present);
        ScriptedTerminal::present(screen);
    }

  private:
    void terminateAt(At at) const {
        if (at == at_) throw TerminationRequested{SIGTERM};
    }

    At at_;
};

// A termination must reach main, which gives the terminal back and dies of
// the signal, wherever it strikes: at the viewer's key wait, or at the
// prompt after a run-time error's report, inside the handler that writes it.
TEST(EndsThatPassTheViewer, ATerminationReachesTheCaller) {
    using At = TerminatingTerminal::At;
    struct Case {
        At at;
        bool readFails;
    };
    const std::vector<Case> cases{
        {At::keyPoll, false}, {At::keyWait, false}, {At::present, true},
        {At::keyPoll, true},  {At::keyWait, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases.data()));
        FakeFileServices files;
        files.setCurrentDirectory("/help");
        files.addFile(HELP_PATH, CONTENTS);
        if (c.readFails) files.fail(Call::readAt, FileFailure::other);
        TerminatingTerminal terminal(c.at, {characterKey(27)});
        Program program(terminal, files, {"help.hlp", "20"});
        std::optional<int> signal;
        try {
            runProgram(program);
        } catch (const TerminationRequested& termination) {
            signal = termination.signal;
        }
        EXPECT_EQ(signal, SIGTERM);
    }
}

// Standard output that is the help file: the refusal reaches main, which
// says so on standard error, before anything is written.
TEST(EndsThatPassTheViewer, AnOutputThatIsTheHelpFileReachesTheCaller) {
    FakeFileServices files;
    files.setCurrentDirectory("/help");
    files.addFile(HELP_PATH, CONTENTS);
    files.fail(Call::open, FileFailure::isOutput);
    ScriptedTerminal terminal({characterKey(27)});
    terminal.outputIsConsole = false;
    Program program(terminal, files, {"help.hlp", "20"});
    EXPECT_THROW(runProgram(program), OutputIsHelpFile);
    EXPECT_TRUE(terminal.frames.empty());
    EXPECT_EQ(terminal.standardOutput, "");
    EXPECT_EQ(files.openHandles(), 0u);
}

}  // namespace
}  // namespace tomepeek
