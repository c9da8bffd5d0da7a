#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What an image file carries beyond its pixels, each block as stored in the file (empty when
// the file has none). Readers of every format fill it in the same form, so that any writer can
// carry it.
struct PLImageMetadata {
    std::vector<uint8_t> icc;   // ICC colour profile
    std::vector<uint8_t> exif;  // TIFF-structured Exif block, without JPEG's "Exif\0\0"
    std::vector<uint8_t> xmp;   // XMP packet
    std::vector<uint8_t> iptc;  // IPTC-IIM datasets
    std::string warning;        // blocks the reader left out and why ("; " between them)

    void Clear() { *this = {}; }
};

// The largest blocks carried; a file's larger ones are left out with a warning. (Exif blocks are
// bounded by kMaxExifBlockBytes, as for the orientation.)
constexpr size_t kMaxIccProfileBytes = size_t{4} << 20;
constexpr size_t kMaxXmpPacketBytes = size_t{4} << 20;
constexpr size_t kMaxIptcBytes = size_t{1} << 20;

// Appends a warning to a "; "-joined list of them.
void PLJoinWarning(std::string& warnings, std::string_view more);

// Stores size bytes in block unless they exceed max; then block stays empty and warnings says
// that the named block was left out.
void PLKeepBlock(std::vector<uint8_t>& block, const uint8_t* data, size_t size, size_t max,
                 std::string_view name, std::string& warnings);

// The colour space an ICC profile describes (header bytes 16 to 19).
enum class PLProfileSpace { None, Rgb, Grey, Other };
PLProfileSpace PLProfileSpaceOf(const std::vector<uint8_t>& icc);

// The IPTC datasets in a Photoshop image-resource block (JPEG APP13 after its "Photoshop 3.0\0",
// or a bare run of "8BIM" resources). Empty when there are none or the block is unusable.
std::vector<uint8_t> PLIptcFromResources(const uint8_t* data, size_t size);

// A Photoshop image-resource block holding only these IPTC datasets, without the APP13 name.
// Empty when the datasets cannot be parsed.
std::vector<uint8_t> PLResourcesFromIptc(const std::vector<uint8_t>& iptc);

// The Exif block for a TIFF file's own tags: the descriptive fields of its first directory
// (Make, Model, DateTime, Artist, Copyright, ...) and its Exif and GPS directories, without the
// tags that describe the stored image. Empty when the file has none or they cannot be read.
std::vector<uint8_t> PLExifFromTiff(const uint8_t* file, size_t size);

// True for the tags of a TIFF first directory that describe the photo (Make, Model, DateTime,
// Artist, Copyright, ...) rather than how the image is stored.
bool PLIsDescriptiveTiffTag(uint16_t tag);

// How the written picture differs from the one stored in the file.
struct PLPictureChange {
    bool turned = false;   // turned upright by its orientation
    bool changed = false;  // the pixels differ from the stored ones (turned, or filtered)
    int width = 0;         // the written size
    int height = 0;
    bool strip = false;  // write no Exif, XMP or IPTC (the colour profile stays)
};

// Makes metadata fit the picture about to be written: drops what strip asks for and, for a
// changed picture, sets the Exif Orientation to 1 (when turned), drops the Exif thumbnail and
// writes the new size into PixelXDimension and PixelYDimension where present. The Exif block is
// edited only when something must change. Returns a warning, empty if none: an Exif block that
// cannot be edited is left out.
std::string PLFitMetadataToPicture(PLImageMetadata& metadata, const PLPictureChange& change);

// Sets exiv2 up once for this process: silent, and its XMP toolkit guarded for threads (exiv2
// parses an XMP packet it meets inside a TIFF structure). Every user of exiv2 calls it first.
void PLPrepareExiv2();
