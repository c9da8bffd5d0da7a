/*
 * Turns the metadata blocks a decoder kept into plain values that tests can compare. ReadFields
 * parses the Exif and IPTC blocks where they are not empty, searches the XMP packet as text and
 * leaves the default in place for what it does not find. ExpectFixtureFields checks such a result
 * against the photo fixtures' known values. ReadBytes stands apart: it loads a file raw, as the
 * reference for byte-exact comparisons.
 */
#pragma once

// The metadata fields the tests look at, read with exiv2 from a reader's PLImageMetadata.
#include <exiv2/exiv2.hpp>

#include <string>
#include <vector>

#include "PLImageMetadata.h"

struct MetadataFields {
    std::string make, model, dateTimeOriginal;
    double gpsLatitude = 0, gpsLongitude = 0;  // degrees
    long orientation = 0;  // 0: none
    long pixelX = 0, pixelY = 0;
    bool thumbnail = false;
    bool xmpCreator = false;  // the XMP packet names the fixtures' creator
    std::string byline, caption;
};

// Looks the key up with findKey, so a missing tag gives an empty string and the const data stays
// as it is.
inline std::string ExifText(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? std::string() : it->toString();
}

inline long ExifNumber(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    // Takes the first component of the value; an absent tag and a stored 0 look the same.
    return it == exif.end() ? 0 : it->toLong(0);
}

// Degrees, minutes and seconds as degrees (0 when absent).
inline double ExifDegrees(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    // A value without exactly three parts counts as absent. For 48, 51 and 30.24 the sum is 48 +
    // 0.85 + 0.0084 = 48.8584.
    if (it == exif.end() || it->count() != 3) return 0;
    return it->toFloat(0) + it->toFloat(1) / 60 + it->toFloat(2) / 3600;
}

inline MetadataFields ReadFields(const PLImageMetadata& m) {
    PLPrepareExiv2();
    MetadataFields f;
    if (!m.exif.empty()) {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, m.exif.data(), static_cast<uint32_t>(m.exif.size()));
        f.make = ExifText(exif, "Exif.Image.Make");
        f.model = ExifText(exif, "Exif.Image.Model");
        f.dateTimeOriginal = ExifText(exif, "Exif.Photo.DateTimeOriginal");
        f.gpsLatitude = ExifDegrees(exif, "Exif.GPSInfo.GPSLatitude");
        f.gpsLongitude = ExifDegrees(exif, "Exif.GPSInfo.GPSLongitude");
        f.orientation = ExifNumber(exif, "Exif.Image.Orientation");
        f.pixelX = ExifNumber(exif, "Exif.Photo.PixelXDimension");
        f.pixelY = ExifNumber(exif, "Exif.Photo.PixelYDimension");
        // exiv2 puts the tags of the embedded preview in the group "Thumbnail", so one such tag is
        // enough.
        for (const auto& d : exif) f.thumbnail = f.thumbnail || d.groupName() == "Thumbnail";
    }
    // A plain text search: the name counts wherever it stands in the packet, and an empty packet
    // gives false.
    const std::string xmp(m.xmp.begin(), m.xmp.end());
    f.xmpCreator = xmp.find("Ann Author") != std::string::npos;
    if (!m.iptc.empty()) {
        Exiv2::IptcData iptc;
        Exiv2::IptcParser::decode(iptc, m.iptc.data(), static_cast<uint32_t>(m.iptc.size()));
        const auto byline = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Byline"));
        const auto caption = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Caption"));
        if (byline != iptc.end()) f.byline = byline->toString();
        if (caption != iptc.end()) f.caption = caption->toString();
    }
    return f;
}

// What make_metadata.sh wrote into the photo fixtures.
inline void ExpectFixtureFields(const MetadataFields& f) {
    EXPECT_EQ(f.make, "Pixmill Cameras");
    EXPECT_EQ(f.model, "Test Body 1");
    EXPECT_EQ(f.dateTimeOriginal, "2021:06:15 10:20:30");
    // The degrees are summed in float, whose step near 48.86 is about 4e-6, hence a tolerance and
    // no exact match.
    EXPECT_NEAR(f.gpsLatitude, 48.8584, 1e-5);
    EXPECT_NEAR(f.gpsLongitude, 2.2945, 1e-5);
    EXPECT_TRUE(f.xmpCreator);
    EXPECT_EQ(f.byline, "Ann Author");
    EXPECT_EQ(f.caption, "A test caption");
}

// A file that cannot be opened gives an empty vector and no failure, so a test that relies on the
// content must check for that itself.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes;
    if (!f) return bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    std::fclose(f);
    return bytes;
}
