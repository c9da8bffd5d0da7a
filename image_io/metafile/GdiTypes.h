#pragma once

#include <cstdint>

#include "CairoHandles.h"
#include "Geometry.h"

// The drawing-context vocabulary shared by the Windows and the enhanced metafile players.
namespace metafile {

// A COLORREF: 0x00BBGGRR. Palette-relative forms keep their low 24 bits.
struct Colour {
    double r = 0.0, g = 0.0, b = 0.0;
    static Colour FromColorRef(uint32_t c) {
        return {(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0};
    }
};

enum MapMode : int {
    kMmText = 1,
    kMmLoMetric = 2,
    kMmHiMetric = 3,
    kMmLoEnglish = 4,
    kMmHiEnglish = 5,
    kMmTwips = 6,
    kMmIsotropic = 7,
    kMmAnisotropic = 8,
};

enum PenStyle : uint32_t {
    kPsSolid = 0,
    kPsDash = 1,
    kPsDot = 2,
    kPsDashDot = 3,
    kPsDashDotDot = 4,
    kPsNull = 5,
    kPsInsideFrame = 6,
    kPsUserStyle = 7,
    kPsAlternate = 8,
    kPsStyleMask = 0x0F,
    kPsEndCapMask = 0x0F00,
    kPsEndCapSquare = 0x0100,
    kPsEndCapFlat = 0x0200,
    kPsJoinMask = 0xF000,
    kPsJoinBevel = 0x1000,
    kPsJoinMiter = 0x2000,
    kPsGeometric = 0x10000,
};

enum BrushStyle : uint32_t {
    kBsSolid = 0,
    kBsNull = 1,
    kBsHatched = 2,
    kBsPattern = 3,
    kBsDibPattern = 5,
    kBsDibPatternPt = 6,
};

enum HatchStyle : uint32_t {
    kHsHorizontal = 0,
    kHsVertical = 1,
    kHsFDiagonal = 2,
    kHsBDiagonal = 3,
    kHsCross = 4,
    kHsDiagCross = 5,
};

// Raster operations of the bitmap and pattern records.
enum RasterOp : uint32_t {
    kRopBlackness = 0x00000042,
    kRopNotSrcErase = 0x001100A6,
    kRopNotSrcCopy = 0x00330008,
    kRopSrcErase = 0x00440328,
    kRopDstInvert = 0x00550009,
    kRopPatInvert = 0x005A0049,
    kRopSrcInvert = 0x00660046,
    kRopSrcAnd = 0x008800C6,
    kRopMergePaint = 0x00BB0226,
    kRopMergeCopy = 0x00C000CA,
    kRopSrcCopy = 0x00CC0020,
    kRopSrcPaint = 0x00EE0086,
    kRopPatCopy = 0x00F00021,
    kRopWhiteness = 0x00FF0062,
};

struct Pen {
    uint32_t style = kPsSolid;
    double width = 0.0;  // logical units; 0 is one device pixel
    uint32_t colour = 0;
};

struct Brush {
    uint32_t style = kBsSolid;
    uint32_t colour = 0;
    uint32_t hatch = 0;
    SharedSurface pattern;  // for pattern brushes
};

enum class ObjectKind { Empty, Pen, Brush, Other };

// One entry of a metafile's object table: a pen, a brush, or an object the player keeps only
// so that the table's numbering stays right (fonts, palettes, regions).
struct GdiObject {
    ObjectKind kind = ObjectKind::Empty;
    Pen pen;
    Brush brush;
};

}  // namespace metafile
