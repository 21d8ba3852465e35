// SPDX-License-Identifier: MIT
// Arbitrary command lines through the whole program, over a small in-memory
// file system whose services may fail, with a script of keys that ends in
// Esc.
//
// Input: a flags byte (which of standard input and output are the console,
// how many keys), two bytes choosing a failing file service, the keys, then
// the arguments separated by NUL bytes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/key_text.h"
#include "console/program_end.h"
#include "fuzz_input.h"
#include "support/fake_file_services.h"
#include "support/scripted_terminal.h"
#include "viewer/program.h"
#include "viewer/run_program.h"

namespace {

using tomepeek::AccessMode;
using tomepeek::ExitStatus;
using tomepeek::FileFailure;
using tomepeek::FileHandle;
using tomepeek::KeyText;
using tomepeek::OpenResult;
using tomepeek::ReadResult;
using tomepeek::fuzz::check;
using tomepeek::fuzz::FuzzInput;
using tomepeek::test_support::FakeFileServices;
using tomepeek::test_support::ScriptedTerminal;
using Call = FakeFileServices::Call;

// A page length just under the program's limit reads millions of records;
// such an input says nothing a shorter page would not, so it is cut short.
constexpr int READ_BUDGET = 4000;
struct ReadBudgetSpent {};

std::string records(int count, char fill) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) {
        std::string line = "LINE " + std::to_string(n);
        bytes += line.append(80 - line.size(), fill);
    }
    return bytes;
}

const std::map<std::string, std::string>& startingFiles() {
    static const std::map<std::string, std::string> FILES{
        {"/help/HELP.HLP", records(5, ' ')},
        {"/help/short.hlp", std::string(100, 'S')},
        {"/help/empty.hlp", ""},
        {"/help/sub/Deep.hlp", records(3, '\0')},
        {"/other/x.hlp", records(1, '.')},
    };
    return FILES;
}

// The fake's services, checked on the way: reads are counted against the
// budget, and a file may only be created right after an open found it
// missing, and only once.
class GuardedFileServices : public tomepeek::FileServices {
  public:
    explicit GuardedFileServices(FakeFileServices& fake) : fake_(fake) {}

    OpenResult open(const std::string& path, AccessMode mode) override {
        const OpenResult result = fake_.open(path, mode);
        lastOpen_ = {path, result.failure};
        return result;
    }
    FileFailure create(const std::string& path) override {
        check(!created_, "a second file was created");
        check(
            lastOpen_ && lastOpen_->path == path && lastOpen_->failure == FileFailure::fileNotFound,
            "a file was created without an open that found it missing");
        created_ = path;
        return fake_.create(path);
    }
    FileFailure close(FileHandle handle) override { return fake_.close(handle); }
    ReadResult readAt(FileHandle handle, std::uint64_t position,
                      std::span<std::uint8_t> buffer) override {
        if (++reads_ > READ_BUDGET) throw ReadBudgetSpent{};
        return fake_.readAt(handle, position, buffer);
    }
    tomepeek::ListResult listDirectory(const std::string& path) override {
        return fake_.listDirectory(path);
    }
    tomepeek::KindResult kindOf(const std::string& path) override { return fake_.kindOf(path); }

    const std::optional<std::string>& created() const { return created_; }

  private:
    struct LastOpen {
        std::string path;
        FileFailure failure;
    };
    FakeFileServices& fake_;
    std::optional<LastOpen> lastOpen_;
    std::optional<std::string> created_;
    int reads_ = 0;
};

KeyText keyFor(std::uint8_t code) {
    switch (code % 4) {
        case 0:
            return tomepeek::extendedKey(tomepeek::scan::PAGE_UP);
        case 1:
            return tomepeek::characterKey(' ');
        case 2:
            return tomepeek::characterKey(code);
        default:
            return tomepeek::extendedKey(code);
    }
}

void injectFailure(FakeFileServices& fake, std::uint8_t which, std::uint8_t how) {
    constexpr Call CALLS[] = {Call::open,   Call::create,        Call::close,
                              Call::readAt, Call::listDirectory, Call::kindOf};
    if (which % 12 >= 6) return;                                   // half the runs see no failure
    constexpr int REASONS = static_cast<int>(FileFailure::other);  // all but none
    const auto failure = static_cast<FileFailure>(how % REASONS + 1);
    auto& rule = fake.fail(CALLS[which % 12], failure);
    if (how / REASONS % 2 == 0) rule.times(1);
}

std::vector<std::string> splitOnNul(const std::string& bytes) {
    std::vector<std::string> arguments(1);
    for (const char c : bytes) {
        if (c == '\0') {
            arguments.emplace_back();
        } else {
            arguments.back() += c;
        }
    }
    return arguments;
}

void checkReport(const ScriptedTerminal& terminal, ExitStatus status) {
    const std::string& out = terminal.standardOutput;
    if (status != ExitStatus::runTimeError || terminal.outputIsConsole) {
        check(out.empty(), "standard output written without a run-time error report");
        return;
    }
    check(out.starts_with("\r\n") && out.ends_with("\r\n"), "report not framed by line ends");
    check(out.find(" in module TOMEPEEK at address ") != std::string::npos,
          "report without its module and address");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t flags = in.byte();
    const std::uint8_t failingCall = in.byte();
    const std::uint8_t failureReason = in.byte();
    std::vector<KeyText> keys;
    for (int n = (flags >> 2) % 8; n > 0; --n) keys.push_back(keyFor(in.byte()));
    // Esc ends the viewer at the latest; the second key answers the prompt
    // of a run-time error report.
    keys.push_back(tomepeek::characterKey(27));
    keys.push_back(tomepeek::characterKey('x'));

    FakeFileServices fake;
    fake.setCurrentDirectory("/help");
    for (const auto& [path, contents] : startingFiles()) fake.addFile(path, contents);
    fake.addDirectory("/help/dir");
    fake.addOther("/help/fifo");
    injectFailure(fake, failingCall, failureReason);

    GuardedFileServices services(fake);
    ScriptedTerminal terminal(keys);
    terminal.inputIsConsole = (flags & 1) != 0;
    terminal.outputIsConsole = (flags & 2) != 0;
    tomepeek::Program program(terminal, services, splitOnNul(in.rest()));

    ExitStatus status = ExitStatus::normal;
    bool outputRefused = false;
    try {
        status = tomepeek::runProgram(program);
    } catch (const tomepeek::OutputIsHelpFile&) {
        outputRefused = true;  // main ends it with status 1, nothing written
    } catch (const ReadBudgetSpent&) {
        return -1;  // keep such inputs out of the corpus
    } catch (const tomepeek::test_support::ScriptExhausted&) {
        check(false, "the program waited for a key after Esc");
    }

    check(status == ExitStatus::normal || status == ExitStatus::runTimeError ||
              status == ExitStatus::usageShown,
          "an unknown exit status");
    check(fake.openHandles() == 0, "a handle stayed open at the end");
    for (const auto& [path, contents] : startingFiles()) {
        check(fake.contents(path) == contents, "a help file changed");
    }
    if (status == ExitStatus::usageShown) {
        check(fake.count(Call::open) == 0, "the usage path opened a file");
    }
    // (A file that was there all along, its open failed by injection, is
    // covered by the check of the help files above.)
    if (const auto& created = services.created();
        created && !startingFiles().contains(*created) && fake.exists(*created)) {
        check(fake.contents(*created).empty(), "a created file is not empty");
    }
    if (outputRefused) {
        check(terminal.standardOutput.empty(),
              "standard output written though it is the help file");
    } else {
        checkReport(terminal, status);
    }
    return 0;
}
