#pragma once

#include "PLDIBSection.h"

class QPainter;

// The picture boxes' bitmap: a DIB section that draws itself through a painter, straight from
// its own rows.
class PLWinBmpEx : public PLDIBSection {
public:
    PLWinBmpEx() = default;
    explicit PLWinBmpEx(const PLBmpBase& source) : PLDIBSection(source) {}
    PLWinBmpEx(const PLWinBmpEx& source) : PLDIBSection(source) {}
    ~PLWinBmpEx() override = default;

    // Draws the whole image with its top-left corner at x, y, trunc(width * factor) by
    // trunc(height * factor) pixels large. Formats with a layout the painter knows (32-bit,
    // 24-bit, 16-bit, 8-bit and 1-bit with colour table) are drawn from the rows in place; any
    // other is converted to 32 bits for the draw. Returns false when nothing was drawn (no
    // pixels, or a destination smaller than one pixel).
    bool DrawScaled(QPainter& painter, int x, int y, double factor) const;
};
