#pragma once

#include "PLObject.h"

class PLBmpBase;
class PLFileSink;

// Writes a bitmap as an image file. Encoders take 32-bit bitmaps whose bytes lie B, G, R, A
// ("A8R8G8B8", "X8R8G8B8"); an "A8B8G8R8" bitmap is written with its bytes taken as they lie.
// Failures throw PLTextException; encoders never print.
class PLPicEncoder : public PLObject {
public:
    ~PLPicEncoder() override = default;

    // Writes the whole file through sink and calls sink.Finish().
    virtual void Encode(const PLBmpBase& bmp, PLFileSink& sink) const = 0;

protected:
    // Throws PLTextException code 6 unless bmp holds 32 bits per pixel and at least one pixel.
    static void CheckEncodable(const PLBmpBase& bmp);
};
