// libFuzzer target: the metafile player (WMF, placeable WMF and EMF records drawn with cairo).
#include "MetafileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadMetafile(data, size);
    return 0;
}
