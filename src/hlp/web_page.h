// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"

namespace tomepeek::hlp {

// A web page of every screen of a help file, made in three parts so that a
// file of any length streams through: the start, one part per screen in
// the viewer's order (index counting from 1), the end. The page stands
// alone: it names no other file or address, and the help file's text only
// ever lands in the page's text, escaped.
std::string webPageStart(std::string_view title);
std::string webPageScreen(const Screen& screen, int index);
std::string webPageEnd();

}  // namespace tomepeek::hlp
