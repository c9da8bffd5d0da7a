#pragma once

#include <memory>

#include "PLPicDecoder.h"

// WebP through libwebp and its demux library, on the mapped bytes: lossy, lossless and either
// with alpha. An animated file gives its first frame, placed on the canvas; the canvas outside
// it is transparent. Delivers "A8R8G8B8" when the picture has alpha (or the first frame leaves
// part of the canvas uncovered), else "R8G8B8". The colour profile (ICCP), Exif (EXIF, and its
// orientation) and XMP ("XMP ") chunks are kept as metadata. A file that ends early is code 11;
// a malformed container or bitstream is code 2 with libwebp's reason.
class PLWEBPDecoder : public PLPicDecoder {
public:
    PLWEBPDecoder();
    ~PLWEBPDecoder() override;

    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

    struct State;

private:
    void ReadMetadata();

    std::unique_ptr<State> m_State;
};
