#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The file types the reader layer tells apart, one reader slot each.
enum class PLPicType {
    Unknown,
    Bmp,
    Tga,
    Gif,
    Tiff,
    Pict,
    Jpeg,
    Png,
    EpsTiff,  // the TIFF preview section of a DOS EPS file
    Pcx,
    Pgm,
    Ppm,
    Psd,
    Sgi,
    Iff85,
    Raw,  // a camera's RAW file, developed by LibRaw
    WebP,
    Heif,  // HEIC and AVIF
    Jxl,  // a JPEG XL codestream or its container
    Wmf,
    Emf,
};

// Bytes of the file's start that content detection looks at, at most.
inline constexpr size_t kDetectHeaderBytes = 1024;

// Picks the file type: first by the extension of the file's own name (".wmf" or ".emf", any
// letter case; the folders on the path do not count), then by content tests on the first
// min(fileSize, 1024) bytes at header, in a fixed order where the first test that holds wins.
PLPicType DetectFileType(std::string_view path, const uint8_t* header, size_t fileSize);

// True for a TIFF-structured file (TIFF signature) whose first directory says it holds a
// camera's RAW data rather than a picture: a DNG version, the CR2 marker, a colour filter array
// or linear raw samples, a camera's own compression, or a camera's reduced-resolution preview
// with the full image in sub-directories. Looks only at the first size bytes at data.
bool PLIsTiffCameraRaw(const uint8_t* data, size_t size);
