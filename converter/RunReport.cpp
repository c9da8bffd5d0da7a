/*
 * Maps the errno of a failed write to a reason for stopping the run, and that reason to its
 * wording.
 */
#include "RunReport.h"

#include <cerrno>

RunStop StopForWriteError(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return RunStop::DestinationFull;
        case EROFS:
            return RunStop::DestinationReadOnly;
        default:
            // Any other error, such as EACCES, does not call for a stop.
            return RunStop::None;
    }
}

std::string StopText(RunStop stop) {
    switch (stop) {
        case RunStop::DestinationFull:
            return "the destination is full";
        case RunStop::DestinationReadOnly:
            return "the destination is read-only";
        case RunStop::None:
            break;
    }
    return {};
}
