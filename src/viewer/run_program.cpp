#include "viewer/run_program.h"

#include <new>

#include "console/run_time_report.h"
#include "viewer/program.h"
#include "viewer/run_viewer.h"

namespace tomepeek {

ExitStatus runProgram(Program& program) {
    try {
        runViewer(program);
    } catch (const ProgramEnd& end) {
        return end.status;
    } catch (const RunTimeError& failure) {
        reportRunTimeError(program, failure);
    } catch (const std::bad_alloc&) {
        reportRunTimeError(program, RunTimeError(error::outOfStringSpace));
    }
    return ExitStatus::runTimeError;
}

}  // namespace tomepeek
