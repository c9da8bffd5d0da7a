#pragma once

#include <memory>

#include "PLPicDecoder.h"

// JPEG XL through libjxl, on the mapped bytes: a bare codestream or the box container, 8 bits
// per sample whatever the file stores. Delivers "A8R8G8B8" when the image has alpha (straight,
// never premultiplied), else "R8G8B8"; a grey image is widened to RGB. An animation gives its
// first frame. The codestream's own orientation is reported, not applied, so the caller turns
// the picture like any other. The colour profile of the decoded pixels is kept unless they are
// plain sRGB; the Exif and XMP ("xml ") boxes, compressed or not, are kept as metadata. A file
// that ends early is code 11; a malformed one is code 2, saying where libjxl stopped.
class PLJXLDecoder : public PLPicDecoder {
public:
    PLJXLDecoder();
    ~PLJXLDecoder() override;

    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

    struct State;

private:
    // Runs libjxl until it reports one of the events in until; boxes met on the way are kept.
    int Advance(int until, const char* stage);
    void ReadColour();
    void BeginBox();
    void EndBox();

    std::unique_ptr<State> m_State;
};
