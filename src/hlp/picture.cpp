// SPDX-License-Identifier: MIT
#include "hlp/picture.h"

namespace tomepeek::hlp {

std::vector<std::uint8_t> screenPicture(const Screen& /*screen*/) {
    return {};
}

}  // namespace tomepeek::hlp
