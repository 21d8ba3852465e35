// SPDX-License-Identifier: MIT
#pragma once

#include <locale.h>

namespace tomepeek {

using MakeLocale = locale_t (*)(int, const char*, locale_t);

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) encodes characters in
// UTF-8; a locale that does not exist counts as not. Throws std::bad_alloc
// when it cannot be read for want of memory. `make` stands for newlocale.
bool userLocaleIsUtf8(MakeLocale make = ::newlocale);

}  // namespace tomepeek
