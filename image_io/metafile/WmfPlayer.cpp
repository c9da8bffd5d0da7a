// Windows metafiles: an optional 22-byte placeable header (bounding box and units per inch),
// the 18-byte metafile header, then records of a 32-bit size in 16-bit words, a 16-bit
// function number and 16-bit parameters, most of them in reverse order.
#include <cmath>
#include <vector>

#include "GdiCanvas.h"
#include "MetafileLayout.h"
#include "RecordView.h"

namespace metafile {

namespace {

// Turns a Windows metafile's bytes into calls on a GdiCanvas. ReadWmfLayout has to run first: it
// checks the headers and yields the layout whose firstRecord both WmfDrawsSomething and PlayWmf
// start from. Those two walk the records through ForEachRecord, one only looking for a function
// that paints, the other handing each record to WmfPlayer, which decodes the parameter words and
// forwards them. The player keeps no drawing state of its own; objects, window, clipping and
// current position live in the canvas, so records must be played in file order.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableBytes = 22;
constexpr size_t kHeaderBytes = 18;
constexpr size_t kRecordHeaderBytes = 6;
// Twips, 1440 to the inch, used when a placeable header gives 0 units per inch.
constexpr double kDefaultUnitsPerInch = 1440.0;

enum Function : uint16_t {
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetPolyFillMode = 0x0106,
    kSetStretchBltMode = 0x0107,
    kRestoreDc = 0x0127,
    kSelectObject = 0x012D,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kCreatePalette = 0x00F7,
    kSetBkColor = 0x0201,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kOffsetWindowOrg = 0x020F,
    kOffsetViewportOrg = 0x0211,
    kScaleViewportExt = 0x0412,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kDibBitBlt = 0x0940,
    kDibStretchBlt = 0x0B41,
    kStretchDib = 0x0F43,
};

// Decides whether a record puts marks on the picture, as opposed to changing state or creating
// objects. Keep it in step with the painting cases of WmfPlayer::Play: a function played there but
// absent here would let a picture made only of such records count as empty. Text is absent because
// Play skips it.
bool IsDrawing(uint16_t function) {
    switch (function) {
        case kLineTo:
        case kPolygon:
        case kPolyline:
        case kEllipse:
        case kRectangle:
        case kSetPixel:
        case kPolyPolygon:
        case kRoundRect:
        case kPatBlt:
        case kArc:
        case kPie:
        case kChord:
        case kDibBitBlt:
        case kDibStretchBlt:
        case kStretchDib:
            return true;
        default:
            return false;
    }
}

// Calls visit(function, parameters) for each whole record up to the end-of-file record; stops
// at the first record whose size is impossible, or when visit returns false.
template <typename Visit>
void ForEachRecord(const uint8_t* data, size_t size, size_t first, Visit visit) {
    // Requires first <= size. The size check below keeps pos <= size after each step, so the
    // unsigned size - pos cannot wrap.
    size_t pos = first;
    for (size_t count = 0; count < kMaxRecords && size - pos >= kRecordHeaderBytes; ++count) {
        // Widened to 64 bits before doubling: a size of 0x80000000 words would wrap to 0 in 32
        // bits.
        const uint64_t bytes = uint64_t{PLReadLE32(data + pos)} * 2;
        const uint16_t function = PLReadLE16(data + pos + 4);
        // The size counts the record's own 6-byte header, so anything smaller is malformed, and a
        // size of 0 would leave pos where it is. The upper test keeps the parameters inside the
        // data.
        if (bytes < kRecordHeaderBytes || bytes > size - pos || function == kEof) return;
        const RecordView params(data + pos + kRecordHeaderBytes,
                                static_cast<size_t>(bytes) - kRecordHeaderBytes);
        if (!visit(function, params)) return;
        pos += static_cast<size_t>(bytes);
    }
}

// Parameter word i.
int16_t W(const RecordView& r, size_t i) {
    return r.S16(2 * i);
}
// Takes the x word first although y usually comes first in the file: parameters are stored last to
// first, so LineTo(x, y) has y in word 0 and x in word 1, hence Pt(r, 1, 0).
PointD Pt(const RecordView& r, size_t xWord, size_t yWord) {
    return {double(W(r, xWord)), double(W(r, yWord))};
}

// count points of x, y words from byte offset.
std::vector<PointD> Points(const RecordView& r, size_t offset, size_t count) {
    std::vector<PointD> points;
    // Checked before reserve, so a count the record cannot hold allocates nothing.
    if (!r.Has(offset, count * 4)) return points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        points.push_back({double(r.S16(offset + 4 * i)), double(r.S16(offset + 4 * i + 2))});
    }
    return points;
}

class WmfPlayer {
public:
    explicit WmfPlayer(GdiCanvas& canvas) : m_Canvas(canvas) {}
    void Play(uint16_t function, const RecordView& r);

private:
    // Create records carry no index; the object's number is the lowest slot free at that moment,
    // and later select and delete records refer to it. So each create record must store something,
    // even when its content is unusable, or the numbers that follow would shift onto the wrong
    // objects.
    void CreateObject(GdiObject object) {
        m_Canvas.StoreObject(m_Canvas.FirstFreeSlot(), std::move(object));
    }
    void Blt(uint16_t function, const RecordView& r);

    GdiCanvas& m_Canvas;
};

// Decodes one record and forwards it to the canvas. Each case first checks the word count it
// needs, since missing fields would otherwise read as 0 and look like real coordinates. A record
// that is too short is skipped, except for create records, which still fill a slot.
void WmfPlayer::Play(uint16_t function, const RecordView& r) {
    GdiCanvas& c = m_Canvas;
    const size_t words = r.Size() / 2;
    switch (function) {
        case kSaveDc:
            c.SaveDC();
            break;
        case kRestoreDc:
            // Passed as signed, because in GDI a negative value counts back from the newest saved
            // state (-1 is the last one) and a positive value names a state.
            if (words >= 1) c.RestoreDC(W(r, 0));
            break;
        case kSetBkMode:
            if (words >= 1) c.SetBkMode(r.U16(0));
            break;
        case kSetMapMode:
            if (words >= 1) c.SetMapMode(r.U16(0));
            break;
        case kSetPolyFillMode:
            if (words >= 1) c.SetPolyFillMode(r.U16(0));
            break;
        case kSetStretchBltMode:
            if (words >= 1) c.SetStretchMode(r.U16(0));
            break;
        case kSetBkColor:
            // A 32-bit value keeps its normal little-endian order within the reversed parameters,
            // so colours and raster operations are read whole with U32.
            if (words >= 2) c.SetBkColour(r.U32(0));
            break;
        case kSetWindowOrg:
            if (words >= 2) c.SetWindowOrg(Pt(r, 1, 0));
            break;
        case kSetWindowExt:
            if (words >= 2) c.SetWindowExt(Pt(r, 1, 0));
            break;
        case kOffsetWindowOrg:
            if (words >= 2) c.OffsetWindowOrg(Pt(r, 1, 0));
            break;
        case kScaleWindowExt:
            // The reversed order puts the x numerator in word 3, its denominator in word 2, then
            // the y numerator and denominator in words 1 and 0.
            if (words >= 4) c.ScaleWindowExt(W(r, 3), W(r, 2), W(r, 1), W(r, 0));
            break;
        case kSetViewportOrg:
        case kSetViewportExt:
        case kOffsetViewportOrg:
        case kScaleViewportExt:
            // The viewport is the player's: it maps the picture onto the image, whatever the
            // records ask of the device they were recorded for.
            break;
        case kMoveTo:
            if (words >= 2) c.MoveTo(Pt(r, 1, 0));
            break;
        case kLineTo:
            if (words >= 2) c.LineTo(Pt(r, 1, 0));
            break;
        case kRectangle:
            // Two corners: left and top from words 3 and 2, right and bottom from words 1 and 0.
            // PatBlt below differs, its second pair being a width and height.
            if (words >= 4) c.Rectangle(Pt(r, 3, 2), Pt(r, 1, 0));
            break;
        case kEllipse:
            if (words >= 4) c.Ellipse(Pt(r, 3, 2), Pt(r, 1, 0));
            break;
        case kRoundRect:
            if (words >= 6) c.RoundRect(Pt(r, 5, 4), Pt(r, 3, 2), Pt(r, 1, 0));
            break;
        case kArc:
        case kPie:
        case kChord:
            if (words >= 8) {
                const auto kind = function == kArc   ? GdiCanvas::ArcKind::Arc
                                  : function == kPie ? GdiCanvas::ArcKind::Pie
                                                     : GdiCanvas::ArcKind::Chord;
                // From the last word down: the bounding box's two corners, then the start and end
                // points that give the arc's radial directions.
                c.Arc(kind, Pt(r, 7, 6), Pt(r, 5, 4), Pt(r, 3, 2), Pt(r, 1, 0));
            }
            break;
        case kPolygon:
        case kPolyline:
            if (words >= 1) {
                const std::vector<PointD> points = Points(r, 2, r.U16(0));
                if (function == kPolygon) {
                    c.Polygon(points);
                } else {
                    c.Polyline(points);
                }
            }
            break;
        case kPolyPolygon: {
            if (words < 1) break;
            const size_t polygons = r.U16(0);
            // Layout: the polygon count, one count word per polygon, then the points of all
            // polygons in one run. Checking the count words first keeps a false polygon count from
            // sizing the vector.
            if (!r.Has(2, polygons * 2)) break;
            std::vector<uint32_t> counts(polygons);
            size_t total = 0;
            for (size_t i = 0; i < polygons; ++i) total += counts[i] = r.U16(2 + 2 * i);
            const std::vector<PointD> points = Points(r, 2 + 2 * polygons, total);
            // Points returns nothing for a short record, so a mismatch means the counts promise
            // more points than are there. With two polygons of 3 and 4 points, total is 7 and the
            // points start at byte 6.
            if (points.size() == total) c.PolyPolygon(points, counts);
            break;
        }
        case kSetPixel:
            if (words >= 4) c.SetPixel(Pt(r, 3, 2), r.U32(0));
            break;
        case kPatBlt:
            if (words >= 6) c.PatBlt(Pt(r, 5, 4), Pt(r, 3, 2), r.U32(0));
            break;
        case kIntersectClipRect:
            if (words >= 4) c.IntersectClipRect(Pt(r, 3, 2), Pt(r, 1, 0));
            break;
        case kExcludeClipRect:
            if (words >= 4) c.ExcludeClipRect(Pt(r, 3, 2), Pt(r, 1, 0));
            break;
        case kSelectObject:
            if (words >= 1) c.SelectObject(r.U16(0));
            break;
        case kDeleteObject:
            if (words >= 1) c.DeleteObject(r.U16(0));
            break;
        case kCreatePenIndirect: {
            GdiObject object{ObjectKind::Pen, {}, {}};
            // Word 0 is the style, word 1 the width, word 2 an unused y width, and the colour
            // starts at byte 6. A shorter record stores the default pen to hold its slot.
            if (words >= 5) object.pen = Pen{r.U16(0), std::abs(double(W(r, 1))), r.U32(6)};
            CreateObject(std::move(object));
            break;
        }
        case kCreateBrushIndirect: {
            GdiObject object{ObjectKind::Brush, {}, {}};
            if (words >= 4) object.brush = Brush{r.U16(0), r.U32(2), r.U16(6), nullptr};
            CreateObject(std::move(object));
            break;
        }
        case kDibCreatePatternBrush: {
            // Starts as a null brush, which paints nothing, and stays so if the bitmap cannot be
            // loaded; the slot is filled either way.
            GdiObject object{ObjectKind::Brush, {}, Brush{kBsNull, 0, 0, nullptr}};
            // Palette-index colour tables (usage 1) have no colours to show.
            if (words >= 2 && r.U16(2) == 0) {
                const uint8_t* dib = r.At(4);
                const size_t dibBytes = r.Size() - 4;
                const size_t infoBytes = PackedDibInfoBytes(dib, dibBytes);
                if (infoBytes != 0) {
                    DibImage image = m_Canvas.LoadDib(dib, infoBytes, dib + infoBytes,
                                                      dibBytes - infoBytes, true);
                    if (image.surface)
                        object.brush =
                            Brush{kBsDibPatternPt, 0, 0, Share(std::move(image.surface))};
                }
            }
            CreateObject(std::move(object));
            break;
        }
        case kCreateFontIndirect:
        case kCreatePalette:
        case kCreatePatternBrush:
        case kCreateRegion:
            // Not drawn with, but these take a table slot as in GDI, so the pens and brushes
            // created after them keep their numbers.
            CreateObject(GdiObject{ObjectKind::Other, {}, {}});
            break;
        case kDibBitBlt:
        case kDibStretchBlt:
        case kStretchDib:
            Blt(function, r);
            break;
        default:
            break;  // text, regions, palettes, escapes and the rest: skipped by their length
    }
}

// Reads the three blit layouts into one set of destination and source rectangles, then either
// fills with the current brush or draws the packed bitmap that follows the parameters.
void WmfPlayer::Blt(uint16_t function, const RecordView& r) {
    const size_t words = r.Size() / 2;
    const uint32_t rop = r.U32(0);
    // A blit record without a bitmap is as long as its function number's high byte says (in
    // parameter words) and has a reserved word before the destination.
    const bool noBitmap = function != kStretchDib && words == size_t{function} >> 8;
    PointD dest, destSize, src, srcSize;
    size_t dibOffset = 0;
    bool dibCoordinates = false;
    switch (function) {
        case kDibBitBlt: {
            // The reserved word moves the destination fields up by one. For 0x0940 without a
            // bitmap, the length is 9 words, o is 1 and the destination x sits in word 8 instead
            // of 7; the source fields come before it and do not move.
            const size_t o = noBitmap ? 1 : 0;
            if (words < 8 + o) return;
            dest = Pt(r, 7 + o, 6 + o);
            destSize = Pt(r, 5 + o, 4 + o);
            src = Pt(r, 3, 2);
            // This record has no source size of its own: it copies without scaling.
            srcSize = destSize;
            dibOffset = 16;
            break;
        }
        case kDibStretchBlt: {
            const size_t o = noBitmap ? 1 : 0;
            if (words < 10 + o) return;
            dest = Pt(r, 9 + o, 8 + o);
            destSize = Pt(r, 7 + o, 6 + o);
            src = Pt(r, 5, 4);
            srcSize = Pt(r, 3, 2);
            dibOffset = 20;
            break;
        }
        default:  // StretchDIBits: source coordinates count from the bitmap's origin
            if (words < 11) return;
            if (r.U16(4) != 0) return;  // palette-index colour tables cannot be shown
            dest = Pt(r, 10, 9);
            destSize = Pt(r, 8, 7);
            src = Pt(r, 6, 5);
            srcSize = Pt(r, 4, 3);
            dibOffset = 22;
            dibCoordinates = true;
            break;
    }
    // Must come before the bitmap is read, as such a record ends with its parameters.
    if (noBitmap) {
        m_Canvas.PatBlt(dest, destSize, rop);
        return;
    }
    const uint8_t* dib = r.At(dibOffset);
    // Cannot wrap: each case has required at least dibOffset bytes, for example 8 words for offset
    // 16.
    const size_t dibBytes = r.Size() - dibOffset;
    const size_t infoBytes = PackedDibInfoBytes(dib, dibBytes);
    DibImage image;
    if (infoBytes != 0) {
        image = m_Canvas.LoadDib(dib, infoBytes, dib + infoBytes, dibBytes - infoBytes, false);
    }
    m_Canvas.DrawDib(image, dest, destSize, src, srcSize, rop, dibCoordinates);
}

}  // namespace

// Accepts the data only if a metafile header follows the optional placeable one, with type 1 or 2
// and a header size of 9 words. Returns nullopt otherwise; a missing size is not an error and gets
// the default.
std::optional<MetafileLayout> ReadWmfLayout(const uint8_t* data, size_t size) {
    const RecordView file(data, size);
    MetafileLayout layout;
    size_t header = 0;
    const bool placeable = file.Has(0, kPlaceableBytes) && file.U32(0) == kPlaceableKey;
    if (placeable) header = kPlaceableBytes;
    if (!file.Has(header, kHeaderBytes)) return std::nullopt;
    const uint16_t type = file.U16(header);
    const uint16_t headerWords = file.U16(header + 2);
    if ((type != 1 && type != 2) || headerWords != kHeaderBytes / 2) return std::nullopt;
    layout.firstRecord = header + kHeaderBytes;

    if (placeable) {
        const double left = file.S16(6), top = file.S16(8), right = file.S16(10),
                     bottom = file.S16(12);
        const double unitsPerInch = file.U16(14) ? file.U16(14) : kDefaultUnitsPerInch;
        // The box is in logical units: a width of 2880 at 1440 units per inch is 2 inches, or 192
        // pixels.
        layout.width = std::llround((right - left) * kScreenDpi / unitsPerInch);
        layout.height = std::llround((bottom - top) * kScreenDpi / unitsPerInch);
        layout.physicalSize = true;
        layout.windowOrg = {left, top};
        layout.windowExt = {right - left, bottom - top};
    }
    // Also catches a box whose edges are swapped or equal, and one that rounds to 0 pixels.
    if (layout.width < 1) layout.width = kDefaultWidth;
    if (layout.height < 1) layout.height = kDefaultHeight;
    // Without a bounding box the picture's own window (set by its records) fills the image.
    if (layout.windowExt.x == 0) layout.windowExt.x = double(layout.width);
    if (layout.windowExt.y == 0) layout.windowExt.y = double(layout.height);
    return layout;
}

bool WmfDrawsSomething(const uint8_t* data, size_t size, const MetafileLayout& layout) {
    bool draws = false;
    ForEachRecord(data, size, layout.firstRecord, [&](uint16_t function, const RecordView&) {
        draws = IsDrawing(function);
        return !draws;
    });
    return draws;
}

// Maps the layout's window onto the full image before the first record. Anisotropic mode comes
// first because GDI honours window and viewport extents only in the scalable modes, and it lets x
// and y scale separately. Records may replace the window afterwards, but Play ignores their
// viewport changes.
void PlayWmf(const uint8_t* data, size_t size, const MetafileLayout& layout, GdiCanvas& canvas) {
    canvas.SetMapMode(kMmAnisotropic);
    canvas.SetWindowOrg(layout.windowOrg);
    canvas.SetWindowExt(layout.windowExt);
    canvas.SetViewportOrg({0, 0});
    canvas.SetViewportExt({double(layout.width), double(layout.height)});
    WmfPlayer player(canvas);
    ForEachRecord(data, size, layout.firstRecord, [&](uint16_t function, const RecordView& r) {
        player.Play(function, r);
        // Asked after each record, so playback ends early once the canvas reports itself
        // exhausted.
        return !canvas.Exhausted();
    });
}

}  // namespace metafile
