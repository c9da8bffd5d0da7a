#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PLImageMetadata.h"
#include "PLObject.h"

class PLBmpBase;
class PLFileSink;

// Writes a bitmap as an image file. Encoders take bitmaps whose bytes lie B, G, R, A
// ("A8R8G8B8", "X8R8G8B8") or B, G, R ("R8G8B8"); an "A8B8G8R8" bitmap is written with its
// bytes taken as they lie. Alpha is written only from 32-bit bitmaps. Images whose pixels are
// all grey are written as grey images, unless an RGB colour profile goes with them. Failures
// throw PLTextException; encoders never print.
class PLPicEncoder : public PLObject {
public:
    ~PLPicEncoder() override = default;

    // Writes the whole file through sink and calls sink.Finish().
    virtual void Encode(const PLBmpBase& bmp, PLFileSink& sink) const = 0;

    // What the next files carry beside the pixels (nothing by default); it must outlive
    // Encode. A colour profile goes only with pictures of its colour space (RGB with colour,
    // grey with grey); a profile of any other space is left out.
    void SetMetadata(const PLImageMetadata* metadata) { m_Metadata = metadata; }
    // Blocks the last Encode left out because the format cannot hold them, and why ("; "
    // between them); empty if none.
    const std::string& Warning() const { return m_Warning; }

protected:
    // How the picture is written: grey or colour, and the profile that goes with it (nullptr
    // for none). An RGB profile keeps an all-grey picture in colour.
    struct ColourPlan {
        bool grey;
        const std::vector<uint8_t>* icc;
    };
    ColourPlan PlanColour(const PLBmpBase& bmp, int bytesPerPixel) const;
    // The metadata to write, never null.
    const PLImageMetadata& Metadata() const;
    void Warn(std::string_view warning) const;

    // Throws PLTextException code 6 unless bmp holds 24 or 32 bits per pixel and at least one
    // pixel. Returns the bytes per pixel.
    static int CheckEncodable(const PLBmpBase& bmp);
    // True when every pixel has red = green = blue: such an image is written with one colour
    // channel, which reads back as the same pixels in fewer bytes and less time. Stops at the
    // first coloured pixel, so colour images pay almost nothing.
    static bool IsGrey(const PLBmpBase& bmp, int bytesPerPixel);

private:
    const PLImageMetadata* m_Metadata = nullptr;
    // Encoding is const and the warnings are a by-product of it; an encoder writes one file at
    // a time.
    mutable std::string m_Warning;
};
