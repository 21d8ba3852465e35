// SPDX-License-Identifier: MIT
#pragma once

namespace tomepeek {

struct Program;

// The program's own logic from first step to last; ends by throwing
// ProgramEnd (or a RunTimeError), never by returning.
[[noreturn]] void runViewer(Program& program);
// What the viewer shows once its command line is read, from the status line
// on: the pages of the help file open under commandLine.fileNumber, turned
// by the keys, to the end. Other programs page a file exactly as the viewer
// does through it.
[[noreturn]] void pageThroughHelpFile(Program& program);
[[noreturn]] void finishViewer(Program& program);
void waitForKey(Program& program);

}  // namespace tomepeek
