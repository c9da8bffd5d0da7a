#pragma once

#include <cstdint>

// The 40-byte header that precedes a device-independent bitmap's colour table and rows.
struct PLBitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // positive: rows are stored bottom-up
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t colorsUsed = 0;
    uint32_t colorsImportant = 0;
};

static_assert(sizeof(PLBitmapInfoHeader) == 40, "the header must be exactly 40 bytes");
