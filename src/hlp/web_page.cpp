// SPDX-License-Identifier: MIT
#include "hlp/web_page.h"

namespace tomepeek::hlp {

std::string webPageStart(std::string_view /*title*/) {
    return {};
}

std::string webPageScreen(const Screen& /*screen*/, int /*index*/) {
    return {};
}

std::string webPageEnd() {
    return {};
}

}  // namespace tomepeek::hlp
