// SPDX-License-Identifier: MIT
#include "helpfile/hardware_errors.h"

#include "console/run_time_error.h"

namespace tomepeek {

// Splits failures in two: five device kinds throw their run-time error at once, and the rest go
// back to the caller.
void raiseIfHardware(FileFailure failure) {
    switch (failure) {
        case FileFailure::driveNotReady:
            throw RunTimeError(error::DISK_NOT_READY);
        case FileFailure::unknownMedium:
            throw RunTimeError(error::DISK_MEDIA_ERROR);
        case FileFailure::writeProtected:
            throw RunTimeError(error::PERMISSION_DENIED);
        case FileFailure::unknownUnit:
            throw RunTimeError(error::DEVICE_UNAVAILABLE);
        case FileFailure::hardwareFailure:
            throw RunTimeError(error::DEVICE_IO_ERROR);
        default:
            // FileFailure::none, accessRefused and outOfHandles are among those that return, so
            // callers still have to test the failure afterwards.
            return;
    }
}

}  // namespace tomepeek
