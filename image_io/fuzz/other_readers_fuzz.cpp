// libFuzzer target: the smaller raster readers (TGA, PCX, PNM, PSD, SGI, IFF, PICT). Each one
// turns away a foreign signature in a few bytes, so a mutated PSD file spends its time in the
// PSD reader.
#include "OtherReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadWithOtherReaders(data, size);
    return 0;
}
