// SPDX-License-Identifier: MIT
#include "terminal/session/user_locale.h"

#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace tomepeek {

bool userLocaleIsUtf8(MakeLocale make) {
    // Asked of a private locale object: the program's own locale, which
    // case conversion of file names depends on, stays "C".
    errno = 0;
    const locale_t user = make(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        if (errno == ENOMEM) throw std::bad_alloc();
        return false;
    }
    // Through uselocale, not nl_langinfo_l: linked statically, glibc's
    // nl_langinfo_l answers with the C locale's character set.
    const locale_t before = ::uselocale(user);
    const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    ::uselocale(before);
    ::freelocale(user);
    return utf8;
}

}  // namespace tomepeek
