#pragma once

#include <memory>

#include "PLPicDecoder.h"

// HEIC and AVIF (the HEIF container) through libheif, on the mapped bytes: the primary image
// with the file's own transformations (rotation, mirroring, clean aperture) applied as libheif
// does by default, so the pixels arrive upright and the orientation stays "as stored". Pictures
// of 10 or 12 bits are brought to 8. Delivers "A8R8G8B8" when the image has alpha, else
// "R8G8B8". The ICC colour profile ("prof" or "rICC"), Exif and XMP items are kept as metadata;
// an Exif orientation is set to 1, as the transformations already turned the picture. A file
// that ends early is code 11; a malformed file is code 2, an unsupported one code 6, each with
// libheif's reason.
class PLHEIFDecoder : public PLPicDecoder {
public:
    PLHEIFDecoder();
    ~PLHEIFDecoder() override;

    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

    struct State;

private:
    void ReadMetadata(int width, int height);
    void Decode(bool alpha);

    std::unique_ptr<State> m_State;
};
