// SPDX-License-Identifier: MIT
#include "terminal/session/user_locale.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>

namespace tomepeek {
namespace {

template <int Failure>
locale_t failingNewLocale(int, const char*, locale_t) {
    errno = Failure;
    return static_cast<locale_t>(nullptr);
}

// A locale that does not exist is not UTF-8; one that cannot be read for
// want of memory is a failure of its own, not a silent fallback to ASCII.
TEST(UserLocale, AMissingLocaleIsNotUtf8ButWantOfMemoryIsAFailure) {
    EXPECT_FALSE(userLocaleIsUtf8(failingNewLocale<ENOENT>));
    EXPECT_THROW(userLocaleIsUtf8(failingNewLocale<ENOMEM>), std::bad_alloc);
}

}  // namespace
}  // namespace tomepeek
