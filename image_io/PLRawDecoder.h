#pragma once

#include <cstdint>
#include <memory>

#include "PLPicDecoder.h"

// A camera's RAW file (DNG, CR2, CR3, NEF, NRW, ARW, ORF, RW2, RAF, PEF, SRW and the others
// LibRaw knows) developed by LibRaw on the mapped bytes, with its default development: the
// camera's white balance, sRGB primaries and gamma, 8 bits, the camera's orientation applied.
// Delivers "R8G8B8" (or "L8" for a monochrome sensor) already upright, so the orientation it
// reports, and the one in the Exif it carries, is 1. The developing happens in ReadHeader, as
// only then is the picture's size known; GetImage copies it out.
//
// A raw image larger than the pixel-block ceiling, or larger than kMaxRawExpansion times the
// file (the best any camera's compression does), fails before LibRaw allocates it: code 10 for
// the ceiling, code 2 for the file. Raw data placed past the file's end is code 11. LibRaw's
// errors carry its reason: an unknown camera or file code 6, data running past the end code 11,
// memory code 10, others code 2. LibRaw never prints.
//
// LibRaw develops with OpenMP, a team of threads for each thread that calls it. A team as large
// as the machine for every develop oversubscribes the cores as soon as the converter's workers
// develop several pictures at once, and costs more than it gains on small pictures (measured:
// 300 pictures of 32 x 24 one after another took 16.6 s instead of 1.2 s). So a develop takes
// its share of the cores among the develops running in the process, one thread per
// kPixelsPerDevelopThread raw pixels at most, and never more than kMaxDevelopThreads, past which
// LibRaw's development gains little (DevelopThreads). The caller's own OpenMP setting is
// restored afterwards.
class PLRawDecoder : public PLPicDecoder {
public:
    PLRawDecoder();
    ~PLRawDecoder() override;

    PLBmpInfo ReadHeader(PLDataSource& source) override;
    void GetImage(PLBmp& bmp) override;
    void Close() noexcept override;

    static constexpr uint64_t kMaxRawExpansion = 64;
    static constexpr uint64_t kPixelsPerDevelopThread = 500'000;
    static constexpr int kMaxDevelopThreads = 8;

    // The OpenMP team for one develop of rawPixels pixels on a machine of cores cores while
    // developing develops (this one included) run in the process.
    static int DevelopThreads(unsigned cores, int developing, uint64_t rawPixels);

    struct State;

private:
    // Throws the PLTextException for a LibRaw error code, with LibRaw's text for it.
    [[noreturn]] static void RaiseLibRawError(int code);
    void CheckRawSize(size_t fileSize) const;
    void ReadMetadata(const uint8_t* file, size_t size, int width, int height);

    std::unique_ptr<State> m_State;
};
