// Enhanced metafiles: records of a 32-bit type and a 32-bit size in bytes (a multiple of 4),
// the first one the header with the picture's bounds, frame and reference device.
#include <cmath>
#include <vector>

#include "GdiCanvas.h"
#include "MetafileLayout.h"
#include "RecordView.h"

namespace metafile {

namespace {

// The fixed fields read by ReadEmfLayout end here: the last one, the device height in millimetres,
// takes bytes 84 to 87.
constexpr size_t kMinHeaderBytes = 88;
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr size_t kRecordHeaderBytes = 8;
constexpr double kHundredthsOfMmPerInch = 2540.0;
// This bit in an object index marks a built-in object: 0x80000005 means stock object 5, while a
// plain 5 is slot 5 of the object table.
constexpr uint32_t kStockObject = 0x80000000u;
constexpr uint32_t kRgnAnd = 1;
constexpr uint32_t kRgnCopy = 5;

// The clip combinations played: intersecting and replacing. Uniting, subtracting and
// exclusive-or with a path or region are skipped rather than clipping wrongly.
bool IsClipMode(uint32_t mode) {
    return mode == kRgnAnd || mode == kRgnCopy;
}

// Record types that Play or the header check acts on. The values are fixed by the file format.
// Poly also relies on the five 16-bit types from kPolyBezier16 on standing in the same order as
// the five 32-bit types from kPolyBezier on.
enum Type : uint32_t {
    kHeader = 1,
    kPolyBezier = 2,
    kPolygon = 3,
    kPolyline = 4,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kPolyPolyline = 7,
    kPolyPolygon = 8,
    kSetWindowExtEx = 9,
    kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11,
    kSetViewportOrgEx = 12,
    kEof = 14,
    kSetPixelV = 15,
    kSetMapMode = 17,
    kSetBkMode = 18,
    kSetPolyFillMode = 19,
    kSetStretchBltMode = 21,
    kSetBkColor = 25,
    kMoveToEx = 27,
    kExcludeClipRect = 29,
    kIntersectClipRect = 30,
    kScaleViewportExtEx = 31,
    kScaleWindowExtEx = 32,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSetWorldTransform = 35,
    kModifyWorldTransform = 36,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrushIndirect = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kRectangle = 43,
    kRoundRect = 44,
    kArc = 45,
    kChord = 46,
    kPie = 47,
    kCreatePalette = 49,
    kLineTo = 54,
    kArcTo = 55,
    kSetArcDirection = 57,
    kBeginPath = 59,
    kEndPath = 60,
    kCloseFigure = 61,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kSelectClipPath = 67,
    kAbortPath = 68,
    kExtSelectClipRgn = 75,
    kBitBlt = 76,
    kStretchBlt = 77,
    kStretchDiBits = 81,
    kExtCreateFontIndirectW = 82,
    kPolyBezier16 = 85,
    kPolygon16 = 86,
    kPolyline16 = 87,
    kPolyBezierTo16 = 88,
    kPolylineTo16 = 89,
    kPolyPolyline16 = 90,
    kPolyPolygon16 = 91,
    kCreateMonoBrush = 93,
    kCreateDibPatternBrushPt = 94,
    kExtCreatePen = 95,
};

// Tells records that can put something on the surface from those that just change state;
// EmfDrawsSomething stops at the first hit. A drawing record newly handled in Play has to be
// listed here too, or a picture made of nothing else would count as empty. Path construction and
// clipping records are left out, since they paint nothing by themselves.
bool IsDrawing(uint32_t type) {
    switch (type) {
        case kPolyBezier:
        case kPolygon:
        case kPolyline:
        case kPolyBezierTo:
        case kPolylineTo:
        case kPolyPolyline:
        case kPolyPolygon:
        case kSetPixelV:
        case kEllipse:
        case kRectangle:
        case kRoundRect:
        case kArc:
        case kChord:
        case kPie:
        case kLineTo:
        case kArcTo:
        case kFillPath:
        case kStrokeAndFillPath:
        case kStrokePath:
        case kBitBlt:
        case kStretchBlt:
        case kStretchDiBits:
        case kPolyBezier16:
        case kPolygon16:
        case kPolyline16:
        case kPolyBezierTo16:
        case kPolylineTo16:
        case kPolyPolyline16:
        case kPolyPolygon16:
            return true;
        default:
            return false;
    }
}

// Calls visit(type, record) for each whole record after the header up to the end-of-file
// record; stops at the first record whose size is impossible, or when visit returns false.
template <typename Visit>
void ForEachRecord(const uint8_t* data, size_t size, size_t first, Visit visit) {
    size_t pos = first;
    // The subtraction is unsigned, so first must not exceed size; ReadEmfLayout ensures that for
    // firstRecord. Later steps keep it true because a record longer than the remaining bytes ends
    // the walk.
    for (size_t count = 0; count < kMaxRecords && size - pos >= kRecordHeaderBytes; ++count) {
        const uint32_t type = PLReadLE32(data + pos);
        const uint32_t bytes = PLReadLE32(data + pos + 4);
        // The lower limit of 8 bytes also guarantees progress: a size of 0 would otherwise visit
        // the same record again until the count ran out.
        if (bytes < kRecordHeaderBytes || bytes % 4 != 0 || bytes > size - pos || type == kEof)
            return;
        if (!visit(type, RecordView(data + pos, bytes))) return;
        pos += bytes;
    }
}

PointD Pt32(const RecordView& r, size_t o) {
    return {double(r.S32(o)), double(r.S32(o + 4))};
}

// count points from offset: pairs of 32-bit or (wide == false) 16-bit coordinates.
std::vector<PointD> Points(const RecordView& r, size_t offset, size_t count, bool wide) {
    std::vector<PointD> points;
    const size_t pointBytes = wide ? 8 : 4;
    // The count is compared by division first, so that the multiplication cannot overflow where
    // size_t has 32 bits. Points that do not all fit give an empty list rather than a shortened
    // one.
    if (count > r.Size() / pointBytes || !r.Has(offset, count * pointBytes)) return points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t o = offset + i * pointBytes;
        points.push_back(wide ? Pt32(r, o) : PointD{double(r.S16(o)), double(r.S16(o + 2))});
    }
    return points;
}

// Six consecutive 32-bit floats, 24 bytes in all, in the order in which Affine is initialised; the
// caller has checked that they lie in the record.
Affine XForm(const RecordView& r, size_t o) {
    return {r.F32(o), r.F32(o + 4), r.F32(o + 8), r.F32(o + 12), r.F32(o + 16), r.F32(o + 20)};
}

// The bitmap a record carries at (offBmi, cbBmi, offBits, cbBits), each offset from the
// record's start, loaded by the canvas (see GdiCanvas::LoadDib); an empty image when any part
// lies outside the record.
DibImage RecordDib(GdiCanvas& canvas, const RecordView& r, size_t fieldOffset, bool pattern) {
    // The four fields take 16 bytes from fieldOffset; callers check that the record is long enough
    // for them before calling.
    const uint32_t offInfo = r.U32(fieldOffset), infoBytes = r.U32(fieldOffset + 4);
    const uint32_t offBits = r.U32(fieldOffset + 8), bitsBytes = r.U32(fieldOffset + 12);
    // Only the header part must be non-empty. Zero bytes of bits pass this test, and the canvas
    // decides whether such a bitmap can be used.
    if (infoBytes == 0 || !r.Has(offInfo, infoBytes) || !r.Has(offBits, bitsBytes)) return {};
    return canvas.LoadDib(r.At(offInfo), infoBytes, r.At(offBits), bitsBytes, pattern);
}

// Translates single records into canvas calls. It holds no drawing state of its own: mapping,
// selected objects, paths and work limits all live in the canvas, which must outlive the player.
class EmfPlayer {
public:
    explicit EmfPlayer(GdiCanvas& canvas) : m_Canvas(canvas) {}
    void Play(uint32_t type, const RecordView& r);

private:
    void Poly(uint32_t type, const RecordView& r);
    void PolyPoly(uint32_t type, const RecordView& r);
    void ClipRegion(const RecordView& r);

    GdiCanvas& m_Canvas;
};

// Field offsets count from the start of the record, so the first field after type and size is at
// 8. Records that draw or carry a bounding rectangle often have their own fields from 24 on,
// because bytes 8 to 23 hold those bounds.
void EmfPlayer::Play(uint32_t type, const RecordView& r) {
    GdiCanvas& c = m_Canvas;
    // Each case asks for the end of the last field it reads, such as 24 for two points at 8 and
    // 16. A record that is too short is skipped whole, and playback goes on with the next one.
    const auto has = [&](size_t bytes) { return r.Size() >= bytes; };
    switch (type) {
        case kPolyBezier:
        case kPolygon:
        case kPolyline:
        case kPolyBezierTo:
        case kPolylineTo:
        case kPolyBezier16:
        case kPolygon16:
        case kPolyline16:
        case kPolyBezierTo16:
        case kPolylineTo16:
            Poly(type, r);
            break;
        case kPolyPolyline:
        case kPolyPolygon:
        case kPolyPolyline16:
        case kPolyPolygon16:
            PolyPoly(type, r);
            break;
        case kSetWindowExtEx:
            if (has(16)) c.SetWindowExt(Pt32(r, 8));
            break;
        case kSetWindowOrgEx:
            if (has(16)) c.SetWindowOrg(Pt32(r, 8));
            break;
        case kSetViewportExtEx:
            if (has(16)) c.SetViewportExt(Pt32(r, 8));
            break;
        case kSetViewportOrgEx:
            if (has(16)) c.SetViewportOrg(Pt32(r, 8));
            break;
        case kScaleViewportExtEx:
            if (has(24)) c.ScaleViewportExt(r.S32(8), r.S32(12), r.S32(16), r.S32(20));
            break;
        case kScaleWindowExtEx:
            if (has(24)) c.ScaleWindowExt(r.S32(8), r.S32(12), r.S32(16), r.S32(20));
            break;
        case kSetPixelV:
            if (has(20)) c.SetPixel(Pt32(r, 8), r.U32(16));
            break;
        case kSetMapMode:
            if (has(12)) c.SetMapMode(r.S32(8));
            break;
        case kSetBkMode:
            if (has(12)) c.SetBkMode(r.U32(8));
            break;
        case kSetPolyFillMode:
            if (has(12)) c.SetPolyFillMode(r.U32(8));
            break;
        case kSetStretchBltMode:
            if (has(12)) c.SetStretchMode(r.U32(8));
            break;
        case kSetBkColor:
            if (has(12)) c.SetBkColour(r.U32(8));
            break;
        case kSetArcDirection:
            if (has(12)) c.SetArcDirection(r.U32(8));
            break;
        case kMoveToEx:
            if (has(16)) c.MoveTo(Pt32(r, 8));
            break;
        case kLineTo:
            if (has(16)) c.LineTo(Pt32(r, 8));
            break;
        case kExcludeClipRect:
            if (has(24)) c.ExcludeClipRect(Pt32(r, 8), Pt32(r, 16));
            break;
        case kIntersectClipRect:
            if (has(24)) c.IntersectClipRect(Pt32(r, 8), Pt32(r, 16));
            break;
        case kSaveDc:
            c.SaveDC();
            break;
        case kRestoreDc:
            if (has(12)) c.RestoreDC(r.S32(8));
            break;
        case kSetWorldTransform:
            if (has(32)) c.SetWorldTransform(XForm(r, 8));
            break;
        case kModifyWorldTransform:
            if (has(36)) c.ModifyWorldTransform(XForm(r, 8), r.U32(32));
            break;
        case kSelectObject:
            if (has(12)) {
                const uint32_t index = r.U32(8);
                // The stock bit is removed before the call because SelectStockObject compares
                // plain numbers from 0 to 8.
                if (index & kStockObject) {
                    c.SelectStockObject(index & ~kStockObject);
                } else {
                    c.SelectObject(index);
                }
            }
            break;
        case kDeleteObject:
            if (has(12)) c.DeleteObject(r.U32(8));
            break;
        case kCreatePen:
            if (has(28)) {
                // The width is a point of which only x, at 16, is used; the colour therefore comes
                // at 24 and not at 20. A negative width counts by its size.
                GdiObject object{
                    ObjectKind::Pen, Pen{r.U32(12), std::abs(double(r.S32(16))), r.U32(24)}, {}};
                c.StoreObject(r.U32(8), std::move(object));
            }
            break;
        case kExtCreatePen:
            if (has(48)) {
                // A pen whose brush is hatched or a pattern draws in its colour.
                const uint32_t brushStyle = r.U32(36);
                // A pen with a null brush draws nothing, whatever its line style says, so it is
                // stored with the null style that Stroke returns on.
                const uint32_t style = brushStyle == kBsNull ? uint32_t{kPsNull} : r.U32(28);
                GdiObject object{ObjectKind::Pen, Pen{style, double(r.U32(32)), r.U32(40)}, {}};
                c.StoreObject(r.U32(8), std::move(object));
            }
            break;
        case kCreateBrushIndirect:
            if (has(24)) {
                GdiObject object{
                    ObjectKind::Brush, {}, Brush{r.U32(12), r.U32(16), r.U32(20), nullptr}};
                c.StoreObject(r.U32(8), std::move(object));
            }
            break;
        case kCreateMonoBrush:
        case kCreateDibPatternBrushPt:
            if (has(32)) {
                // Starts as a null brush and becomes a pattern only if the bitmap loads. The slot
                // is filled either way, so selecting the object after a failed load makes fills
                // paint nothing instead of going on with the previous brush.
                GdiObject object{ObjectKind::Brush, {}, Brush{kBsNull, 0, 0, nullptr}};
                if (r.U32(12) == 0) {  // palette-index colour tables have no colours to show
                    DibImage image = RecordDib(c, r, 16, true);
                    if (image.surface)
                        object.brush =
                            Brush{kBsDibPatternPt, 0, 0, Share(std::move(image.surface))};
                }
                c.StoreObject(r.U32(8), std::move(object));
            }
            break;
        case kCreatePalette:
        case kExtCreateFontIndirectW:
            // Palettes and fonts are not played but must still occupy their slot. This replaces
            // whatever the slot held before, so a later select of that index cannot bring back an
            // old pen or brush.
            if (has(12)) c.StoreObject(r.U32(8), GdiObject{ObjectKind::Other, {}, {}});
            break;
        case kEllipse:
            if (has(24)) c.Ellipse(Pt32(r, 8), Pt32(r, 16));
            break;
        case kRectangle:
            if (has(24)) c.Rectangle(Pt32(r, 8), Pt32(r, 16));
            break;
        case kRoundRect:
            if (has(32)) c.RoundRect(Pt32(r, 8), Pt32(r, 16), Pt32(r, 24));
            break;
        case kArc:
        case kChord:
        case kPie:
        case kArcTo:
            if (has(40)) {
                const auto kind = type == kArc     ? GdiCanvas::ArcKind::Arc
                                  : type == kChord ? GdiCanvas::ArcKind::Chord
                                  : type == kPie   ? GdiCanvas::ArcKind::Pie
                                                   : GdiCanvas::ArcKind::ArcTo;
                c.Arc(kind, Pt32(r, 8), Pt32(r, 16), Pt32(r, 24), Pt32(r, 32));
            }
            break;
        case kBeginPath:
            c.BeginPath();
            break;
        case kEndPath:
            c.EndPath();
            break;
        case kCloseFigure:
            c.CloseFigure();
            break;
        case kFillPath:
            c.FillPath();
            break;
        case kStrokeAndFillPath:
            c.StrokeAndFillPath();
            break;
        case kStrokePath:
            c.StrokePath();
            break;
        case kAbortPath:
            c.AbortPath();
            break;
        case kSelectClipPath:
            // The mode is filtered here, because SelectClipPath treats everything other than 5 as
            // an intersection.
            if (has(12) && IsClipMode(r.U32(8))) c.SelectClipPath(r.U32(8));
            break;
        case kExtSelectClipRgn:
            ClipRegion(r);
            break;
        case kBitBlt:
        case kStretchBlt:
            // Both records share their first 100 bytes; the stretching one adds the source size as
            // two more fields at 100 and 104.
            if (has(type == kBitBlt ? 100 : 108)) {
                const PointD dest = Pt32(r, 24), destSize = Pt32(r, 32);
                // The plain copy does not scale, so its source size is its destination size.
                const PointD srcSize = type == kBitBlt ? destSize : Pt32(r, 100);
                const DibImage image = RecordDib(c, r, 84, false);
                c.DrawDib(image, dest, destSize, Pt32(r, 44), srcSize, r.U32(40), false);
            }
            break;
        case kStretchDiBits:
            if (has(80) && r.U32(64) == 0) {  // palette-index colour tables cannot be shown
                // The fields are ordered differently from those of the block transfers: the bitmap
                // offsets start at 48, the source origin and size are at 32 and 40, and the
                // destination size comes last, at 72.
                const DibImage image = RecordDib(c, r, 48, false);
                c.DrawDib(image, Pt32(r, 24), Pt32(r, 72), Pt32(r, 32), Pt32(r, 40), r.U32(68),
                          true);
            }
            break;
        default:
            break;  // text, regions, palettes, comments and the rest: skipped by their length
    }
}

// Plays the records with one point list: bounds at 8, the point count at 24 and the points from
// 28. An empty or truncated list draws nothing.
void EmfPlayer::Poly(uint32_t type, const RecordView& r) {
    if (r.Size() < 28) return;
    const bool wide = type < kPolyBezier16;
    // The 32-bit types come to Poly with numbers 2 to 6 and the 16-bit ones with 85 to 89, so one
    // comparison separates them.
    const std::vector<PointD> points = Points(r, 28, r.U32(24), wide);
    if (points.empty()) return;
    GdiCanvas& c = m_Canvas;
    // Shifts a 16-bit type down by 85 - 2 = 83 onto its 32-bit twin: kPolygon16, 86, becomes
    // kPolygon, 3. That leaves kPolylineTo for the default case.
    switch (wide ? type : type - (kPolyBezier16 - kPolyBezier)) {
        case kPolyBezier:
            c.PolyBezier(points);
            break;
        case kPolygon:
            c.Polygon(points);
            break;
        case kPolyline:
            c.Polyline(points);
            break;
        case kPolyBezierTo:
            c.PolyBezierTo(points);
            break;
        default:
            c.PolylineTo(points);
            break;
    }
}

// Plays several polylines or polygons from one record: the number of figures at 24, the total of
// points at 28, then one 32-bit count per figure, then the points of all figures in one run.
void EmfPlayer::PolyPoly(uint32_t type, const RecordView& r) {
    if (r.Size() < 32) return;
    const bool wide = type == kPolyPolyline || type == kPolyPolygon;
    const uint32_t polys = r.U32(24);
    const uint32_t total = r.U32(28);
    // Each count takes 4 bytes, so the figure number is bounded by the record's size before a
    // vector is allocated for it.
    if (polys > r.Size() / 4 || !r.Has(32, size_t{polys} * 4)) return;
    std::vector<uint32_t> counts(polys);
    // The sum has 64 bits, so that large 32-bit counts cannot wrap round to a matching total.
    uint64_t sum = 0;
    for (uint32_t i = 0; i < polys; ++i) sum += counts[i] = r.U32(32 + 4 * size_t{i});
    // The counts must add up to the stated total: counts of 3 and 4 need a total of 7. The canvas
    // therefore gets counts that use up the point list exactly.
    if (sum != total) return;
    const std::vector<PointD> points = Points(r, 32 + 4 * size_t{polys}, total, wide);
    if (points.size() != total) return;
    if (type == kPolyPolygon || type == kPolyPolygon16) {
        m_Canvas.PolyPolygon(points, counts);
    } else {
        m_Canvas.PolyPolyline(points, counts);
    }
}

// Reads the region's rectangles as pairs of opposite corners and hands them to the canvas with the
// combining mode. The coordinates are passed on as they are, since SelectClipRects takes them in
// device units and not in logical ones.
void EmfPlayer::ClipRegion(const RecordView& r) {
    if (r.Size() < 16) return;
    const uint32_t dataBytes = r.U32(8);
    const uint32_t mode = r.U32(12);
    std::vector<PointD> corners;
    // RGNDATA: a 32-byte header (size, type, rectangle count, ...) and the rectangles.
    if (dataBytes >= 32 && r.Has(16, dataBytes)) {
        const uint32_t count = r.U32(16 + 8);
        // The rectangle count must fit behind the 32-byte header at 16 bytes each: 64 bytes of
        // data leave room for (64 - 32) / 16 = 2.
        if (count <= (dataBytes - 32) / 16) {
            corners.reserve(size_t{count} * 2);
            for (uint32_t i = 0; i < count; ++i) {
                const size_t o = 16 + 32 + size_t{i} * 16;
                corners.push_back(Pt32(r, o));
                corners.push_back(Pt32(r, o + 8));
            }
        }
    } else if (mode != kRgnCopy) {
        return;  // only a copy may come without a region (it removes the clip)
    }
    if (!IsClipMode(mode)) return;
    m_Canvas.SelectClipRects(corners, mode);
}

}  // namespace

// Checks the header and works out the picture's size in pixels and the transform from reference
// device pixels to that picture. The frame is preferred, because it gives a physical size; the
// bounds are used when the frame is empty, and default sizes when neither helps. Returns nothing
// when the data does not start with a valid header.
std::optional<MetafileLayout> ReadEmfLayout(const uint8_t* data, size_t size) {
    const RecordView file(data, size);
    if (!file.Has(0, kMinHeaderBytes) || file.U32(0) != kHeader || file.U32(40) != kSignature) {
        return std::nullopt;
    }
    const uint32_t headerBytes = file.U32(4);
    // The first record begins right after the header, whose length may exceed the 88 bytes read
    // here. Refusing lengths beyond size is what lets ForEachRecord start at firstRecord without a
    // check of its own.
    if (headerBytes < kMinHeaderBytes || headerBytes % 4 != 0 || headerBytes > size)
        return std::nullopt;

    MetafileLayout layout;
    layout.enhanced = true;
    layout.firstRecord = headerBytes;
    const double devX = file.S32(72), devY = file.S32(76);
    const double mmX = file.S32(80), mmY = file.S32(84);
    // Without four positive values the layout keeps its initial resolution, which avoids a
    // division by zero here and in the scale below.
    if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) layout.pixelsPerMm = {devX / mmX, devY / mmY};

    const double frameLeft = file.S32(24), frameTop = file.S32(28);
    // Converted to double before subtracting, so that extreme 32-bit edges cannot overflow.
    const double frameWidth = double(file.S32(32)) - frameLeft;
    const double frameHeight = double(file.S32(36)) - frameTop;
    const double boundsLeft = file.S32(8), boundsTop = file.S32(12);
    // The bounds include their last pixel, hence the 1: edges at 0 and 99 are 100 pixels wide.
    const double boundsWidth = double(file.S32(16)) - boundsLeft + 1;
    const double boundsHeight = double(file.S32(20)) - boundsTop + 1;
    if (frameWidth > 0 && frameHeight > 0) {
        // The frame (hundredths of a millimetre) at screen resolution.
        layout.width = std::llround(frameWidth * kScreenDpi / kHundredthsOfMmPerInch);
        layout.height = std::llround(frameHeight * kScreenDpi / kHundredthsOfMmPerInch);
        layout.physicalSize = true;
    } else if (boundsWidth > 0 && boundsHeight > 0) {
        layout.width = std::llround(boundsWidth);
        layout.height = std::llround(boundsHeight);
    }
    // A very small frame can round to 0 pixels, so this fallback also applies after a frame was
    // found, and to each side separately.
    if (layout.width < 1) layout.width = kDefaultWidth;
    if (layout.height < 1) layout.height = kDefaultHeight;

    if (frameWidth > 0 && frameHeight > 0) {
        // Reference pixels -> hundredths of a millimetre -> the frame stretched over the picture.
        const double sx = 100.0 / layout.pixelsPerMm.x * double(layout.width) / frameWidth;
        // With 4 reference pixels per millimetre, one pixel is 25 hundredths; a frame 2540 units
        // wide shown on 96 pixels then gives a scale of 25 x 96 / 2540, about 0.945. The
        // translation puts the frame's left and top edges at 0.
        const double sy = 100.0 / layout.pixelsPerMm.y * double(layout.height) / frameHeight;
        layout.deviceToPicture = {sx,
                                  0,
                                  0,
                                  sy,
                                  -frameLeft * double(layout.width) / frameWidth,
                                  -frameTop * double(layout.height) / frameHeight};
    } else if (boundsWidth > 0 && boundsHeight > 0) {
        // Without a frame, one reference pixel stays one picture pixel, and the corner of the
        // bounds moves to the origin.
        layout.deviceToPicture = Affine::Translation(-boundsLeft, -boundsTop);
    }
    return layout;
}

// Looks at record types alone and needs no canvas. A drawing record counts even when its contents
// would later be skipped, so true does not promise visible output.
bool EmfDrawsSomething(const uint8_t* data, size_t size, const MetafileLayout& layout) {
    bool draws = false;
    ForEachRecord(data, size, layout.firstRecord, [&](uint32_t type, const RecordView&) {
        draws = IsDrawing(type);
        return !draws;
    });
    return draws;
}

// Needs the layout that ReadEmfLayout returned for the same data, because the walk starts at its
// firstRecord.
void PlayEmf(const uint8_t* data, size_t size, const MetafileLayout& layout, GdiCanvas& canvas) {
    EmfPlayer player(canvas);
    ForEachRecord(data, size, layout.firstRecord, [&](uint32_t type, const RecordView& r) {
        player.Play(type, r);
        // Once a work limit of the canvas is used up, the remaining records are not visited; what
        // has been drawn so far stays on the surface.
        return !canvas.Exhausted();
    });
}

}  // namespace metafile
