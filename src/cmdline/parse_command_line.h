#pragma once

namespace tomepeek {

struct Program;

inline constexpr const char* NEED_PAGE_LENGTH = "ERROR: Need valid page length.";
inline constexpr const char* NO_SUCH_FILE = "ERROR: No file by that name found.";

// Sets fileName, pageLength and fileNumber and opens the help file, or ends
// the program with an error line and the usage text.
void parseCommandLine(Program& program);

}  // namespace tomepeek
