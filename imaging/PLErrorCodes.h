#pragma once

// Error codes carried by PLTextException.
enum PLErrorCode : int {
    PL_ERR_OK = 0,
    PL_ERR_WRONG_SIGNATURE = 1,  // the file lacks its format's signature
    PL_ERR_FORMAT_UNKNOWN = 2,   // malformed content or unknown variant; libpng/libtiff errors
    PL_ERR_FILE_NOT_FOUND = 3,   // the path was not found when opening
    PL_ERR_ACCESS = 4,           // the file could not be opened for another reason
    PL_ERR_ACCESS_DENIED = 5,    // permission denied, or the file could not be mapped
    PL_ERR_FORMAT_NOT_SUPPORTED = 6,  // unsupported variant; libjpeg errors
    PL_ERR_INTERNAL = 7,         // a layout the reader cannot handle
    PL_ERR_UNKNOWN_FILE_TYPE = 8,
    PL_ERR_NO_MEMORY = 10,
    PL_ERR_END_OF_FILE = 11,
};
