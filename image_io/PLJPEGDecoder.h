#pragma once

#include <memory>

#include "PLPicDecoder.h"

struct jpeg_marker_struct;

// JPEG through libjpeg(-turbo), reading the mapped bytes in place. Delivers grey images as
// "L8" and everything else as "R8G8B8"; CMYK and YCCK are converted to RGB (inverted values
// when the file carries an Adobe marker, as Adobe's programs write them). Progressive files
// are read whole. The EXIF orientation is not applied; the colour profile, Exif, XMP and IPTC
// are kept as metadata. Resolution is in dots per inch.
// libjpeg errors become code 6; data that ends before the image is complete is code 11 (a
// sequential file that lacks only its end-of-image marker is complete).
class PLJPEGDecoder : public PLPicDecoder {
public:
    PLJPEGDecoder();
    ~PLJPEGDecoder() override;

    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

    struct State;

private:
    // Takes the Exif block (and its orientation), XMP and IPTC from the kept markers.
    void ReadMetadata(const jpeg_marker_struct* markers);

    std::unique_ptr<State> m_State;
};
