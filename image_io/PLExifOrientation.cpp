#include "PLExifOrientation.h"

#include <cstring>
#include <exception>
#include <exiv2/exiv2.hpp>

#include "PLBmp.h"
#include "PLFilterFlip.h"
#include "PLFilterMirror.h"
#include "PLFilterRotate.h"
#include "PLImageMetadata.h"

namespace {

constexpr uint8_t kApp1Prefix[] = {'E', 'x', 'i', 'f', 0, 0};

PLExifOrientation Unusable(const std::string& why) {
    return {1, "unreadable Exif data (" + why + ")", true};
}

}  // namespace

PLExifOrientation PLCheckedOrientation(long value) {
    if (value >= 1 && value <= 8) return {static_cast<int>(value), {}};
    return {1, "invalid Exif orientation " + std::to_string(value) + " ignored"};
}

PLExifOrientation PLReadExifOrientation(const uint8_t* data, size_t size) {
    if (size >= sizeof kApp1Prefix && std::memcmp(data, kApp1Prefix, sizeof kApp1Prefix) == 0) {
        data += sizeof kApp1Prefix;
        size -= sizeof kApp1Prefix;
    }
    if (size > kMaxExifBlockBytes) return Unusable("block too large");
    // exiv2 reads the header bytes unchecked on some paths: too short for a TIFF header is corrupt.
    if (size < 8) return Unusable("block too short");
    PLPrepareExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, data, size);
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it == exif.end()) {
            // exiv2 drops an IFD it cannot read rather than failing: no entry at all is corrupt.
            if (exif.empty()) return Unusable("no readable entries");
            return {};
        }
        if (it->count() < 1) return {1, "unreadable Exif orientation (empty)"};
        return PLCheckedOrientation(it->toLong(0));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        return Unusable(e.what());
    }
}

void PLApplyOrientation(PLBmp& bitmap, int orientation) {
    // Each value names where the stored first row and column belong; undone by at most a turn
    // followed by an exchange of sides.
    switch (orientation) {
        case 2:
            PLFilterMirror().FilterInPlace(bitmap);
            break;
        case 3:
            PLFilterRotate(PLFilterRotate::Rotate180).FilterInPlace(bitmap);
            break;
        case 4:
            PLFilterFlip().FilterInPlace(bitmap);
            break;
        case 5:  // transposed
            PLFilterRotate(PLFilterRotate::Rotate90).FilterInPlace(bitmap);
            PLFilterMirror().FilterInPlace(bitmap);
            break;
        case 6:
            PLFilterRotate(PLFilterRotate::Rotate90).FilterInPlace(bitmap);
            break;
        case 7:  // transposed about the other diagonal
            PLFilterRotate(PLFilterRotate::Rotate90).FilterInPlace(bitmap);
            PLFilterFlip().FilterInPlace(bitmap);
            break;
        case 8:
            PLFilterRotate(PLFilterRotate::Rotate270).FilterInPlace(bitmap);
            break;
        default:
            break;
    }
}
