// SPDX-License-Identifier: MIT
#include "console/program_end.h"

namespace tomepeek {

void endProgram(ExitStatus status) {
    throw ProgramEnd{status};
}

}  // namespace tomepeek
