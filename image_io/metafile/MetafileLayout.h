#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Geometry.h"

namespace metafile {

// What a metafile's headers say about playing it.
struct MetafileLayout {
    bool enhanced = false;
    // The natural size in pixels (96 per inch where the file gives physical units); may be
    // absurd, the reader checks it against the bitmap ceiling.
    int64_t width = 0;
    int64_t height = 0;
    bool physicalSize = false;
    size_t firstRecord = 0;  // offset of the first record to play
    // Enhanced: the reference device's pixels onto the picture; Windows: the identity.
    Affine deviceToPicture;
    PointD pixelsPerMm{96.0 / 25.4, 96.0 / 25.4};
    // Windows: the window the picture's bounding box describes.
    PointD windowOrg{0, 0};
    PointD windowExt{0, 0};
};

// Stand-ins for a size the file does not give.
inline constexpr int kDefaultWidth = 320;
inline constexpr int kDefaultHeight = 200;
inline constexpr double kScreenDpi = 96.0;
// Records one playback reads at most (beside the bound that the data itself sets).
inline constexpr size_t kMaxRecords = size_t{1} << 24;

class GdiCanvas;

// Windows metafiles, plain or with the placeable header.
std::optional<MetafileLayout> ReadWmfLayout(const uint8_t* data, size_t size);
bool WmfDrawsSomething(const uint8_t* data, size_t size, const MetafileLayout& layout);
void PlayWmf(const uint8_t* data, size_t size, const MetafileLayout& layout, GdiCanvas& canvas);

// Enhanced metafiles.
std::optional<MetafileLayout> ReadEmfLayout(const uint8_t* data, size_t size);
bool EmfDrawsSomething(const uint8_t* data, size_t size, const MetafileLayout& layout);
void PlayEmf(const uint8_t* data, size_t size, const MetafileLayout& layout, GdiCanvas& canvas);

}  // namespace metafile
