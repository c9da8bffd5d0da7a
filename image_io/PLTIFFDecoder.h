#pragma once

#include <memory>

#include "PLPicDecoder.h"

// TIFF through libtiff over client procedures on the mapped bytes (also the TIFF preview of a
// DOS EPS file, whose section the caller has narrowed the source to). The first image only;
// strips or tiles, chunky samples, any compression libtiff was built with (none, LZW,
// Deflate, PackBits, JPEG, ...). Delivers:
//   bilevel (1 bit, black or white is zero)  -> "L1" with a two-entry palette;
//   grey, 2 to 16 bits                      -> "L8" (white is 255);
//   grey with an extra alpha sample         -> "A8R8G8B8";
//   palette, 1 to 8 bits                    -> "I8" with the file's colour map;
//   RGB, 8 or 16 bits                       -> "R8G8B8";
//   RGB with an alpha sample                -> "A8R8G8B8", alpha as stored (not premultiplied);
//   YCbCr inside JPEG compression           -> "R8G8B8", converted by libtiff.
// The colour profile, XMP, IPTC and the photo's Exif fields are kept as metadata. 16-bit
// samples are scaled to 8 bits. Resolution is in dots per inch. libtiff errors are code
// 2, variants outside this list code 6; libtiff never prints.
class PLTIFFDecoder : public PLPicDecoder {
public:
    PLTIFFDecoder();
    ~PLTIFFDecoder() override;

    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

    struct State;

private:
    [[noreturn]] void RaiseLibraryError(const char* fallback) const;
    // The colour profile, XMP, IPTC and the Exif fields of the first directory.
    void ReadMetadata();
    void ReadStrips(PLBmp& bmp, uint64_t scanline, int planes);
    void ReadTiles(PLBmp& bmp, uint64_t scanline, int planes);
    // Converts one decoded scan line (of all samples, or of one plane) into a bitmap row.
    void StoreRow(const uint8_t* src, int plane, uint8_t* dst) const;
    void ConvertRow(const uint8_t* src, uint8_t* dst) const;
    void StorePlaneRow(const uint8_t* src, int plane, uint8_t* dst) const;

    std::unique_ptr<State> m_State;
};
