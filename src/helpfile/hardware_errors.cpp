// SPDX-License-Identifier: MIT
#include "helpfile/hardware_errors.h"

#include "console/run_time_error.h"

namespace tomepeek {

// Maps five device failures to thrown run-time errors and returns on the rest, none included, so
// callers run it first and then sort what remains. A write-protected medium raises the same error
// as a refused permission.
void raiseIfHardware(FileFailure failure) {
    switch (failure) {
        case FileFailure::driveNotReady:
            throw RunTimeError(error::diskNotReady);
        case FileFailure::unknownMedium:
            throw RunTimeError(error::diskMediaError);
        case FileFailure::writeProtected:
            throw RunTimeError(error::permissionDenied);
        case FileFailure::unknownUnit:
            throw RunTimeError(error::deviceUnavailable);
        case FileFailure::hardwareFailure:
            throw RunTimeError(error::deviceIoError);
        default:
            return;
    }
}

}  // namespace tomepeek
