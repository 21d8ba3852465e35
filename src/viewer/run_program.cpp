// SPDX-License-Identifier: MIT
#include "viewer/run_program.h"

#include <new>

#include "helpfile/help_file.h"
#include "viewer/error_report.h"
#include "viewer/program.h"
#include "viewer/run_viewer.h"

namespace tomepeek {

namespace {

// Every end closes the files still open; a close that fails is reported
// like any other run-time error.
ExitStatus runToEnd(Program& program) {
    try {
        runViewer(program);
    } catch (const ProgramEnd& end) {
        closeAllFiles(program.helpFiles);
        return end.status;
    }
}

}  // namespace

ExitStatus runProgram(Program& program) {
    try {
        return runToEnd(program);
    } catch (const RunTimeError& failure) {
        reportRunTimeError(program, failure);
    } catch (const std::bad_alloc&) {
        reportRunTimeError(program, RunTimeError(error::OUT_OF_STRING_SPACE));
    }
    return ExitStatus::runTimeError;
}

}  // namespace tomepeek
