// Shared by the reader fuzz targets: a small bitmap ceiling and the ways a target feeds a
// reader, so that every target reads files exactly as the program does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLBitmapLimits.h"
#include "PLDataSource.h"
#include "PLTextException.h"

namespace fuzz {

// A bitmap with a far lower ceiling than the real one, so that the fuzzer explores formats
// instead of spending its time and memory on huge (but legal) images. The row table counts:
// a picture one pixel wide and millions of rows high is mostly row table.
class SmallBmp : public PLAnyBmp {
protected:
    void AllocateStorage(int width, int height, const PLPixelFormat& format) override {
        if (width > 0 && height > 0) {
            const auto rows = static_cast<uint64_t>(height);
            const uint64_t bytes =
                PLAnyBmp::RowBytesFor(width, format.BitsPerPixel()) * rows + rows * sizeof(void*);
            if (bytes > (uint64_t{16} << 20)) PLThrowOutOfMemory();
        }
        PLAnyBmp::AllocateStorage(width, height, format);
    }
};

// Header, then pixels, through one reader whatever the bytes are.
template <typename Reader, typename... Args>
void ReadDirectly(const uint8_t* data, size_t size, Args&... args) {
    Reader reader(args...);
    PLDataSource source(data, size);
    try {
        const PLBmpInfo info = reader.ReadHeader(source);
        SmallBmp bmp;
        bmp.AllocateLike(info);
        reader.GetImage(bmp);
    } catch (const PLTextException&) {
    }
    reader.Close();
}

// Through content detection, as the program reads a file of that name.
inline void ReadDetected(const uint8_t* data, size_t size, std::string_view name) {
    try {
        PLDataSource source(data, size);
        PLAnyPicDecoder decoder;
        SmallBmp bmp;
        decoder.DecodeSourceInto(source, name, bmp);
    } catch (const PLTextException&) {
    }
}

}  // namespace fuzz
