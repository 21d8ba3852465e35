// SPDX-License-Identifier: MIT
#include "hlp/viewer_screens.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "console/console_ops.h"
#include "console/program_end.h"
#include "console/terminal.h"
#include "helpfile/help_file.h"
#include "helpfile/posix_file_services.h"
#include "viewer/program.h"
#include "viewer/run_viewer.h"

namespace tomepeek::hlp {

namespace {

// Unwinds the viewer's loop once the visitor has the screen it wanted.
struct EnoughScreens {};

// A terminal that is a camera: at each key wait it hands the screen to the
// visitor, then presses a key that turns the page.
class ScreenCamera final : public Terminal {
  public:
    explicit ScreenCamera(const std::function<AfterScreen(const Screen&)>& visit) : visit_(visit) {}

    KeyText pollKey() override { return std::exchange(pendingKey_, KeyText{}); }
    void waitForInput(Screen& screen) override {
        if (visit_(screen) == AfterScreen::stop) throw EnoughScreens{};
        screen.acknowledgeChanges();
        pendingKey_ = characterKey(' ');
    }
    void present(Screen& screen) override { screen.acknowledgeChanges(); }
    bool interruptPending() override { return false; }
    void discardTypeAhead() override {}
    void pause(std::chrono::milliseconds /*length*/) override {}
    bool standardInputIsConsole() const override { return false; }
    bool standardOutputIsConsole() const override { return false; }
    void writeStandardOutput(std::string_view /*bytes*/) override {}

  private:
    const std::function<AfterScreen(const Screen&)>& visit_;
    KeyText pendingKey_;
};

constexpr std::int16_t FILE_NUMBER = 1;

}  // namespace

void forEachViewerScreen(FileHandle descriptor, Real pageLength,
                         const std::function<AfterScreen(const Screen&)>& visit) {
    PosixFileServices files;
    ScreenCamera camera(visit);
    Program program(camera, files, {});
    // The file is the one the caller opened, by its exact name: the viewer's
    // name matching and its creation of a missing file have no place here.
    program.helpFiles.openFiles.push_back(
        OpenFile{.fileNumber = FILE_NUMBER, .handle = descriptor, .recordLength = RECORD_LENGTH});
    program.commandLine.fileNumber = FILE_NUMBER;
    program.commandLine.pageLength = pageLength;
    try {
        clearScreen(program.screen);
        pageThroughHelpFile(program);
    } catch (const ProgramEnd&) {
    } catch (const EnoughScreens&) {
    } catch (...) {
        closeAllFiles(program.helpFiles);
        throw;
    }
    closeAllFiles(program.helpFiles);
}

}  // namespace tomepeek::hlp
