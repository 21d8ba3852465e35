// SPDX-License-Identifier: MIT
#include "terminal/output/frame_output.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tomepeek {
namespace {

// A claim of the whole buffer first sends on what came before it; a claim
// beyond the buffer could only be written past its end.
TEST(FrameOutput, ClaimsUpToItsCapacityInOrderAndRefusesMore) {
    std::string out;
    {
        FrameOutput output(out);
        output.put("ab");
        char* at = output.claim(FrameOutput::CAPACITY);
        std::string(FrameOutput::CAPACITY, 'x').copy(at, FrameOutput::CAPACITY);
        output.commit(at + FrameOutput::CAPACITY);
        output.put('c');
        EXPECT_THROW(output.claim(FrameOutput::CAPACITY + 1), std::length_error);
    }
    EXPECT_EQ(out, "ab" + std::string(FrameOutput::CAPACITY, 'x') + "c");
}

}  // namespace
}  // namespace tomepeek
