/*
 * Gives the readers shared ways to raise errors with uniform texts and to check a bitmap's size.
 */
#include "PLPicDecoder.h"

#include "PLBitmapLimits.h"
#include "PLErrorCodes.h"
#include "PLTextException.h"

PLPicDecoder::~PLPicDecoder() = default;

void PLPicDecoder::raiseError(int code, const std::string& message) {
    throw PLTextException(code, "Decoder error: " + message + "\n");
}

void PLPicDecoder::CheckBitmapSize(int width, int height, const PLPixelFormat& format) {
    // Any result is dropped; the call matters for the exception it throws.
    PLCheckedPixelBlockBytes(width, height, PLUnpaddedRowBytes(width, format.BitsPerPixel()));
}

void PLPicDecoder::raiseEndOfFile() {
    throw PLTextException(PL_ERR_END_OF_FILE, "End of file reached while decoding.\n");
}
