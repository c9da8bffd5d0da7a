#pragma once

#include <cstddef>
#include <cstdint>

#include "FuzzDecode.h"
#include "PLWEMFDecoder.h"

namespace fuzz {

// The metafile reader renders every pixel of its natural size: keep pictures small here so
// that the time goes into the records.
inline void ReadMetafile(const uint8_t* data, size_t size) {
    PLWEMFDecoder reader;
    PLDataSource source(data, size);
    try {
        const PLBmpInfo info = reader.ReadHeader(source);
        if (int64_t{info.Width()} * info.Height() <= (int64_t{1} << 20)) {
            SmallBmp bmp;
            bmp.AllocateLike(info);
            reader.GetImage(bmp);
        }
    } catch (const PLTextException&) {
    }
    reader.Close();
}

}  // namespace fuzz
