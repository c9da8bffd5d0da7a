#pragma once

#include <memory>

#include "PLPicDecoder.h"

// GIF through giflib 5 with a read callback on the mapped bytes: the first image of the file,
// placed on the logical screen and clipped to it (no pixel is written outside the bitmap),
// with its local colour table or else the global one; interlaced images are put in order.
// Delivers "I8" with the colour table, where the screen outside the image takes the background
// colour; or "A8R8G8B8" when a graphic control extension names a transparent colour, which then
// becomes alpha 0, as does the screen outside the image. giflib errors are code 2, data that
// ends early is code 11.
class PLGIFDecoder : public PLPicDecoder {
public:
    PLGIFDecoder();
    ~PLGIFDecoder() override;

    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

    struct State;

private:
    [[noreturn]] void RaiseLibraryError(int error) const;

    std::unique_ptr<State> m_State;
};
