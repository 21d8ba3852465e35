#include "console/program_end.h"

#include "helpfile/help_file.h"
#include "viewer/program.h"

namespace tomepeek {

void endProgram(Program& program, ExitStatus status) {
    closeAllFiles(program.helpFiles);
    throw ProgramEnd{status};
}

}  // namespace tomepeek
