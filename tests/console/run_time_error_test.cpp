#include "console/run_time_error.h"

#include <gtest/gtest.h>

namespace tomepeek {
namespace {

TEST(ErrorMessage, KnownNumbersHaveTheirMessages) {
    EXPECT_EQ(errorMessage(error::overflow), "Overflow");
    EXPECT_EQ(errorMessage(error::pathFileAccessError), "Path/File access error");
    EXPECT_EQ(errorMessage(error::diskMediaError), "Disk-media error");
    EXPECT_EQ(errorMessage(error::deviceIoError), "Device I/O error");
}

TEST(ErrorMessage, UnknownNumbersAreUnprintable) {
    for (int number : {0, 1, 7, 51, 77, 255, -1}) {
        EXPECT_EQ(errorMessage(number), "Unprintable error") << number;
    }
}

TEST(RunTimeError, CarriesItsNumberAndPlace) {
    const RunTimeError failure(error::badRecordNumber);
    EXPECT_EQ(failure.number(), 63);
    EXPECT_STREQ(failure.what(), "Bad record number");
    EXPECT_GT(failure.where().line(), 0u);
}

}  // namespace
}  // namespace tomepeek
