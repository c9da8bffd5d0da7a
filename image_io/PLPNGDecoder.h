#pragma once

#include <memory>

#include "PLPicDecoder.h"

// PNG through libpng read callbacks on the mapped bytes. Every colour type, bit depth and
// interlacing; 16-bit samples are scaled to 8 bits. Delivers:
//   palette                           -> "I8" with the file's palette;
//   palette with tRNS                 -> "A8R8G8B8";
//   grey (1 to 16 bits)               -> "L8";
//   grey with tRNS, grey with alpha   -> "A8R8G8B8";
//   RGB                               -> "R8G8B8"; with tRNS -> "A8R8G8B8";
//   RGB with alpha                    -> "A8R8G8B8".
// No gamma correction; the colour profile, Exif, XMP and IPTC are kept as metadata. Resolution (pHYs in metres) is in dots per inch. libpng errors are
// code 2, data that ends early is code 11; libpng never prints.
class PLPNGDecoder : public PLPicDecoder {
public:
    PLPNGDecoder();
    ~PLPNGDecoder() override;

    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

    struct State;

private:
    [[noreturn]] void RaiseLibraryError() const;
    // The colour profile (iCCP), Exif (eXIf, and its orientation), XMP and IPTC (text chunks)
    // met before the image data.
    void ReadMetadata();

    std::unique_ptr<State> m_State;
};
