// libFuzzer target: arbitrary bytes through type detection and every reader.
//   cmake --preset fuzz && cmake --build --preset fuzz
//   build/fuzz/bin/image_io_fuzz -max_total_time=300 <corpus> tests/image_io/data
#include <cstddef>
#include <cstdint>
#include <new>

#include "PLAnyBmp.h"
#include "PLAnyPicDecoder.h"
#include "PLBitmapLimits.h"
#include "PLBmpDecoder.h"
#include "PLDataSource.h"
#include "PLGIFDecoder.h"
#include "PLIFF85Decoder.h"
#include "PLJPEGDecoder.h"
#include "PLPCXDecoder.h"
#include "PLPGMDecoder.h"
#include "PLPNGDecoder.h"
#include "PLPPMDecoder.h"
#include "PLPSDDecoder.h"
#include "PLPictDecoder.h"
#include "PLSGIDecoder.h"
#include "PLTGADecoder.h"
#include "PLTIFFDecoder.h"
#include "PLTextException.h"
#include "PLWEMFDecoder.h"

namespace {

// A bitmap with a far lower ceiling than the real one, so that the fuzzer explores formats
// instead of spending its time and memory on huge (but legal) images.
class SmallBmp : public PLAnyBmp {
protected:
    void AllocateStorage(int width, int height, const PLPixelFormat& format) override {
        const uint64_t bytes = PLAnyBmp::RowBytesFor(width, format.BitsPerPixel()) *
                               static_cast<uint64_t>(height > 0 ? height : 0);
        if (width > 0 && height > 0 && bytes > (uint64_t{64} << 20)) PLThrowOutOfMemory();
        PLAnyBmp::AllocateStorage(width, height, format);
    }
};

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

// The metafile reader renders every pixel of its natural size: keep pictures small here so
// that the time goes into the records.
void ReadMetafile(const uint8_t* data, size_t size) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Through detection, as the program reads files.
    try {
        PLDataSource source(data, size);
        PLAnyPicDecoder decoder;
        SmallBmp bmp;
        decoder.DecodeSourceInto(source, "fuzz", bmp);
    } catch (const PLTextException&) {
    }
    // And every reader on the same bytes, whatever detection says.
    ReadDirectly<PLBmpDecoder>(data, size);
    ReadDirectly<PLJPEGDecoder>(data, size);
    ReadDirectly<PLPNGDecoder>(data, size);
    ReadDirectly<PLTIFFDecoder>(data, size);
    ReadDirectly<PLGIFDecoder>(data, size);
    ReadDirectly<PLTGADecoder>(data, size);
    ReadDirectly<PLPCXDecoder>(data, size);
    ReadDirectly<PLPGMDecoder>(data, size);
    ReadDirectly<PLPPMDecoder>(data, size);
    ReadDirectly<PLPSDDecoder>(data, size);
    ReadDirectly<PLSGIDecoder>(data, size);
    ReadDirectly<PLIFF85Decoder>(data, size);
    PLJPEGDecoder jpeg;
    ReadDirectly<PLPictDecoder>(data, size, jpeg);
    ReadMetafile(data, size);
    return 0;
}
