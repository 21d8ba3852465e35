// SPDX-License-Identifier: MIT
#pragma once

#include "console/run_time_error.h"

namespace tomepeek::test_support {

// The number of the run-time error an operation raises; 0 when it raises none.
template <typename Operation>
int errorOf(Operation&& operation) {
    try {
        operation();
    } catch (const RunTimeError& failure) {
        return failure.number();
    }
    return 0;
}

}  // namespace tomepeek::test_support
