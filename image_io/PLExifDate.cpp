/*
 * Looks up one tag in an Exif block with exiv2 and gives an empty string both for a missing tag
 * and for a parse failure.
 */
#include "PLExifDate.h"

#include <cstring>
#include <exception>
#include <exiv2/exiv2.hpp>
#include <new>

#include "PLExifOrientation.h"
#include "PLImageMetadata.h"

std::string PLReadExifDateTimeOriginal(const uint8_t* data, size_t size) {
    static constexpr uint8_t kApp1Prefix[] = {'E', 'x', 'i', 'f', 0, 0};
    // The parser expects the TIFF header first, so the prefix goes before the size is judged.
    if (size >= sizeof kApp1Prefix && std::memcmp(data, kApp1Prefix, sizeof kApp1Prefix) == 0) {
        data += sizeof kApp1Prefix;
        size -= sizeof kApp1Prefix;
    }
    // exiv2 reads the header unchecked on some paths; the orientation's bound serves here too.
    if (size < 8 || size > kMaxExifBlockBytes) return {};
    PLPrepareExiv2();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, data, size);
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        if (it == exif.end() || it->count() < 1) return {};
        return it->toString();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}
