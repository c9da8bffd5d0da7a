// libFuzzer target: the metadata parsers behind the readers and the writers (exiv2): the Exif
// orientation, the Exif edit for a changed picture, IPTC in Photoshop resources and in a PNG raw
// profile, and IPTC datasets rebuilt into resources.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PLExifOrientation.h"
#include "PLImageMetadata.h"
#include "PLPngText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PLExifOrientation o = PLReadExifOrientation(data, size);
    if (o.value < 1 || o.value > 8) __builtin_trap();

    const std::vector<uint8_t> bytes(data, data + size);
    PLImageMetadata metadata;
    metadata.exif = bytes;
    PLFitMetadataToPicture(metadata, {.turned = true, .changed = true, .width = 7, .height = 5});
    if (metadata.exif.size() > kMaxExifBlockBytes) __builtin_trap();

    const std::vector<uint8_t> iptc = PLIptcFromResources(data, size);
    if (iptc.size() > kMaxIptcBytes) __builtin_trap();
    PLResourcesFromIptc(bytes);
    std::vector<uint8_t> fromProfile;
    PLIptcFromRawProfile(bytes, fromProfile);
    return 0;
}
