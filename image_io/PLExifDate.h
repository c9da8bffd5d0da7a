#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The DateTimeOriginal field of an Exif block (a TIFF-structured block, optionally preceded by
// JPEG's "Exif\0\0"), as stored: "YYYY:MM:DD HH:MM:SS". Empty when the block has none or
// cannot be parsed. The bytes are hostile; never throws for them.
std::string PLReadExifDateTimeOriginal(const uint8_t* data, size_t size);
