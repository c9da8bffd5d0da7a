#pragma once

#include <string>

#include "PLBmp.h"
#include "PLBmpInfo.h"
#include "PLDataSource.h"
#include "PLExifOrientation.h"
#include "PLImageMetadata.h"
#include "PLObject.h"

// One format reader. A read runs in three calls on the same file:
//   ReadHeader  parses the header at the source's position and describes the image;
//   GetImage    fills the rows (through the row table) and, for 8 bits or fewer, the palette of
//               a bitmap already allocated like that description;
//   Close       drops everything the reader holds for this file. It runs on every path out,
//               failures included, and never throws.
// The source outlives the read; readers look at its bytes in place and never copy the file.
// Every failure is a PLTextException; readers treat every byte of the file as hostile.
class PLPicDecoder : public PLObject {
public:
    PLPicDecoder() = default;
    ~PLPicDecoder() override;
    PLPicDecoder(const PLPicDecoder&) = delete;
    PLPicDecoder& operator=(const PLPicDecoder&) = delete;

    virtual PLBmpInfo ReadHeader(PLDataSource& source) = 0;
    virtual void GetImage(PLBmp& bmp) = 0;
    virtual void Close() noexcept = 0;

    // The orientation the last ReadHeader found in the file (as stored when it has none).
    const PLExifOrientation& Orientation() const { return m_Orientation; }
    // What the last ReadHeader found beside the pixels (always empty for formats that carry
    // none); the caller may take it.
    PLImageMetadata& Metadata() { return m_Metadata; }

    // The layer's common raise step: throws code with the text "Decoder error: <message>\n".
    [[noreturn]] static void raiseError(int code, const std::string& message);
    // Throws code 11 "End of file reached while decoding.\n" (the message alone, unframed).
    [[noreturn]] static void raiseEndOfFile();
    // Throws code 10 when a bitmap of this size and format would pass the pixel-block ceiling,
    // so that absurd headers fail alike before a reader looks for their data in the file.
    static void CheckBitmapSize(int width, int height, const PLPixelFormat& format);

protected:
    // Set afresh by ReadHeader in the readers of formats that carry an orientation.
    PLExifOrientation m_Orientation;
    // Set afresh by ReadHeader in the readers of formats that carry metadata.
    PLImageMetadata m_Metadata;
};
