#pragma once

#include "PLObject.h"

class PLBmpBase;
class PLFileSink;

// Writes a bitmap as an image file. Encoders take bitmaps whose bytes lie B, G, R, A
// ("A8R8G8B8", "X8R8G8B8") or B, G, R ("R8G8B8"); an "A8B8G8R8" bitmap is written with its
// bytes taken as they lie. Alpha is written only from 32-bit bitmaps. Images whose pixels are
// all grey are written as grey images. Failures throw PLTextException; encoders never print.
class PLPicEncoder : public PLObject {
public:
    ~PLPicEncoder() override = default;

    // Writes the whole file through sink and calls sink.Finish().
    virtual void Encode(const PLBmpBase& bmp, PLFileSink& sink) const = 0;

protected:
    // Throws PLTextException code 6 unless bmp holds 24 or 32 bits per pixel and at least one
    // pixel. Returns the bytes per pixel.
    static int CheckEncodable(const PLBmpBase& bmp);
    // True when every pixel has red = green = blue: such an image is written with one colour
    // channel, which reads back as the same pixels in fewer bytes and less time. Stops at the
    // first coloured pixel, so colour images pay almost nothing.
    static bool IsGrey(const PLBmpBase& bmp, int bytesPerPixel);
};
