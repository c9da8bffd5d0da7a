#include "PLPicEncoder.h"

#include "PLBmpBase.h"
#include "PLTextException.h"

int PLPicEncoder::CheckEncodable(const PLBmpBase& bmp) {
    if (bmp.BitsPerPixel() != 32 && bmp.BitsPerPixel() != 24) {
        throw PLTextException(PL_ERR_FORMAT_NOT_SUPPORTED,
                              "Encoder: pixel format " + bmp.Format().GetName() +
                                  " cannot be written; 24 or 32 bits per pixel expected.");
    }
    if (bmp.Width() <= 0 || bmp.Height() <= 0 || bmp.Rows() == nullptr) {
        throw PLTextException(PL_ERR_FORMAT_NOT_SUPPORTED, "Encoder: the bitmap is empty.");
    }
    return bmp.BitsPerPixel() / 8;
}
