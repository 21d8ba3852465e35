// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "console/real.h"
#include "console/screen.h"
#include "helpfile/file_services.h"

namespace tomepeek::hlp {

// What to do after a screen: turn to the next page, or stop here.
enum class AfterScreen { nextPage, stop };

// Each screen the viewer shows for the help file open on descriptor, with
// pageLength records a page, in order: one at every key wait, the key then
// being one that turns the page. Ends after the screen the visitor stops at,
// or after the last one (the page that met the end of the file). The
// descriptor is read with positioned reads and closed here. Raises the
// viewer's RunTimeError where a read fails.
void forEachViewerScreen(FileHandle descriptor, Real pageLength,
                         const std::function<AfterScreen(const Screen&)>& visit);

}  // namespace tomepeek::hlp
