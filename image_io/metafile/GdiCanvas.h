#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <vector>

#include "DevicePath.h"
#include "DibImage.h"
#include "GdiTypes.h"

namespace metafile {

// A drawing context in the manner of the metafile records, drawing with cairo: the mapping
// from logical to device coordinates (map modes, window and viewport, world transform), the
// selected pen and brush, background and fill modes, saved states, the path bracket and
// clipping. The players decode records and call it; it never draws outside its surface (cairo
// clips) and stops drawing once its work budget is spent.
//
// Rendering choices: no anti-aliasing (the picture looks as the system that made it drew it);
// text, regions and palettes are not drawn; the mix mode (ROP2) is always "copy pen"; bitmap
// raster operations other than copy, AND, OR, XOR (the last two as lighten and difference,
// exact for black-and-white masks) and the pattern forms skip their record; bitmaps with
// palette-index colour tables are skipped. Work is bounded by a budget of path segments, of
// pixels touched (64 pictures' worth plus 2^26, bitmaps decoded included) and of clipping, and
// by the size of one path (2^18 pieces); once one is spent, the rest of the file is not drawn.
class GdiCanvas {
public:
    // deviceToSurface maps the context's device pixels onto the cairo surface of width x height;
    // pixelsPerMm is the device resolution the fixed map modes use. flippedSurface says that
    // the surface's rows run bottom-up (deviceToSurface turns the picture upside down), so that
    // pixel rounding and brush patterns follow the picture rather than the surface. The
    // context starts in the text map mode with unit window and viewport.
    GdiCanvas(cairo_t* cr, int width, int height, const Affine& deviceToSurface, PointD pixelsPerMm,
              bool flippedSurface);

    // --- Mapping -----------------------------------------------------------------------------
    void SetMapMode(int mode);
    void SetWindowOrg(PointD p);
    void SetWindowExt(PointD e);
    void SetViewportOrg(PointD p);
    void SetViewportExt(PointD e);
    void OffsetWindowOrg(PointD d);
    void OffsetViewportOrg(PointD d);
    void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void SetWorldTransform(const Affine& m);
    // mode: 1 identity, 2 left-multiply, 3 right-multiply, 4 set.
    void ModifyWorldTransform(const Affine& m, uint32_t mode);

    // --- State -------------------------------------------------------------------------------
    void SaveDC();
    // relative < 0 goes back that many saves; relative > 0 returns to that absolute level.
    void RestoreDC(int relative);
    void SetBkColour(uint32_t c) { m_State.bkColour = c; }
    void SetBkMode(uint32_t mode) { m_State.bkOpaque = mode == 2; }
    void SetPolyFillMode(uint32_t mode) { m_State.winding = mode == 2; }
    void SetStretchMode(uint32_t mode) { m_State.stretchHalftone = mode == 4; }
    void SetArcDirection(uint32_t dir) { m_State.clockwise = dir == 2; }

    // --- Objects -----------------------------------------------------------------------------
    // The table grows on demand up to kMaxObjects entries; out-of-range indices are ignored.
    static constexpr size_t kMaxObjects = 65536;
    void StoreObject(size_t index, GdiObject object);
    void SelectObject(size_t index);
    // Stock objects (the index without its high bit): brushes 0-5, pens 6-8.
    void SelectStockObject(uint32_t id);
    void DeleteObject(size_t index);
    // The lowest empty slot, or kMaxObjects when the table is full.
    size_t FirstFreeSlot() const;

    // --- Bitmaps -----------------------------------------------------------------------------
    // Decodes a record's bitmap (see DecodeDib), charging its pixels to the work budget. A
    // pattern brush's bitmap is kept for the rest of the playback: those draw on a bound of
    // their own as well. An empty image when the bitmap is not drawn or a budget is spent.
    DibImage LoadDib(const uint8_t* info, size_t infoBytes, const uint8_t* bits, size_t bitsBytes,
                     bool pattern);

    // --- Drawing (logical coordinates) --------------------------------------------------------
    void MoveTo(PointD p);
    void LineTo(PointD p);
    void Rectangle(PointD a, PointD b);
    void RoundRect(PointD a, PointD b, PointD corner);
    void Ellipse(PointD a, PointD b);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void Arc(ArcKind kind, PointD a, PointD b, PointD start, PointD end);
    void Polyline(std::span<const PointD> points);
    void PolylineTo(std::span<const PointD> points);
    void Polygon(std::span<const PointD> points);
    void PolyPolygon(std::span<const PointD> points, std::span<const uint32_t> counts);
    void PolyPolyline(std::span<const PointD> points, std::span<const uint32_t> counts);
    void PolyBezier(std::span<const PointD> points);
    void PolyBezierTo(std::span<const PointD> points);
    void SetPixel(PointD p, uint32_t colour);
    // A rectangle filled by a pattern raster operation (PATCOPY, PATINVERT, DSTINVERT,
    // BLACKNESS, WHITENESS).
    void PatBlt(PointD origin, PointD size, uint32_t rop);
    // The part src (origin and size in bitmap pixels) of image stretched onto the logical
    // rectangle dest (origin and size); negative sizes mirror. Source rows count from the top,
    // or with dibCoordinates from the bitmap's own origin (the bottom row of a bottom-up one).
    // Raster operations without a source fill dest as PatBlt does.
    void DrawDib(const DibImage& image, PointD destOrigin, PointD destSize, PointD srcOrigin,
                 PointD srcSize, uint32_t rop, bool dibCoordinates);

    // --- Paths and clipping ------------------------------------------------------------------
    void BeginPath();
    void EndPath();
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    // mode 5 (copy) replaces the clip with the path, any other intersects it.
    void SelectClipPath(uint32_t mode);
    void IntersectClipRect(PointD a, PointD b);
    void ExcludeClipRect(PointD a, PointD b);
    // Replaces (mode 5) or intersects the clip with rectangles in device pixels; an empty list
    // with mode 5 removes the clip.
    void SelectClipRects(std::span<const PointD> corners, uint32_t mode);

    // True once the work budget is spent; the players stop reading records then.
    bool Exhausted() const { return m_Exhausted; }

private:
    struct State {
        Pen pen{kPsSolid, 0.0, 0};
        Brush brush{kBsSolid, 0xFFFFFF, 0, nullptr};
        uint32_t bkColour = 0xFFFFFF;
        bool bkOpaque = true;
        bool winding = false;
        bool stretchHalftone = false;
        bool clockwise = false;
        int mapMode = kMmText;
        PointD windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
        Affine world;
        PointD position{0, 0};
        double clipPieces = 0.0;  // rectangles and segments the clip has accumulated
    };

    const Affine& LogicalToDevice();
    PointD ToDevice(PointD p) { return LogicalToDevice().Apply(p); }
    // The device size of one logical unit (for pen widths and rounded corners).
    double LogicalScale();

    void AddEllipseArc(DevicePath& path, PointD centre, PointD radius, double start, double sweep,
                       bool connect);
    void AddPolygon(DevicePath& path, std::span<const PointD> points);
    void AddRectangle(DevicePath& path, PointD a, PointD b);
    // Where a shape goes: into the open path bracket, or into local to be drawn at once.
    DevicePath& Target(DevicePath& local) { return m_InBracket ? m_Bracket : local; }
    void Draw(const DevicePath& path, bool fill, bool stroke);
    void Fill(const DevicePath& path);
    void Stroke(const DevicePath& path);
    void SetSolidSource(uint32_t colour);
    bool SetBrushSource();
    // A repeating tile (hatch or pattern brush) aligned to the picture's pixels.
    void SetTileSource(cairo_surface_t* tile);
    // Charges the budget for touching the path's box; false when the budget is spent.
    bool Charge(const DevicePath& path, double margin = 0.0);
    bool ChargeSegments(size_t count);
    bool ChargePixels(double pixels);
    // Charges a clip operation that adds pieces to the clip (or replaces it); false when the
    // budget is spent.
    bool ChargeClip(size_t pieces, bool replaces);

    cairo_t* m_Cr;
    int m_Width;
    int m_Height;
    Affine m_DeviceToSurface;
    PointD m_PixelsPerMm;
    // The centre of a picture pixel from its top left corner, on the surface.
    PointD m_PixelCentre;
    bool m_Flipped;

    State m_State;
    std::vector<State> m_Saved;
    Affine m_LogicalToDevice;
    bool m_MappingDirty = true;

    std::vector<GdiObject> m_Objects;
    std::set<size_t> m_FreeSlots;  // the empty entries of m_Objects

    bool m_InBracket = false;
    bool m_FigureOpen = false;
    DevicePath m_Bracket;   // the path being recorded
    DevicePath m_Finished;  // the last completed path, for fill, stroke and clip

    double m_PixelBudget;
    int64_t m_PatternPixels;
    double m_ClipBudget;
    size_t m_SegmentBudget;
    bool m_Exhausted = false;
};

}  // namespace metafile
