// The state of GdiCanvas: mapping, saved states, objects, the work budget, filling and
// stroking, paths and clipping.
#include "GdiCanvas.h"

#include <algorithm>
#include <cmath>

namespace metafile {

namespace {

// Bounds both m_Saved and cairo's own stack of saved states, which grow together.
constexpr size_t kMaxSavedStates = 4096;
// Path segments a whole playback may build: bounds the work of hostile point lists.
constexpr size_t kSegmentBudget = size_t{1} << 23;
// The pieces (see DevicePath::Pieces) of the largest path drawn or clipped to: cairo's memory
// for it grows with them (about 150 bytes each), and a path bracket gathers them from records
// that may be much smaller.
constexpr size_t kMaxPathPieces = size_t{1} << 18;
// Pixels a playback may touch: this many times the surface, plus a floor for small surfaces.
constexpr double kPixelBudgetSurfaces = 64.0;
// That is 67108864 pixels. A surface of 1000 x 1000 thus gets 64000000 + 67108864 = 131108864 in
// all.
constexpr double kPixelBudgetFloor = double(1 << 26);
// The most dash periods one stroke draws.
constexpr double kMaxDashes = 1 << 14;
// The widest pen drawn, in surface pixels.
constexpr double kMaxPenWidth = 1 << 20;
// Clipping to a path costs cairo time in proportion to the clip already in force: each clip
// operation charges the pieces (rectangles or path segments) that its clip has accumulated.
constexpr double kClipBudget = double(1 << 19);
// Pixels of the pattern brushes' bitmaps one playback may keep (16 MiB of surfaces).
constexpr int64_t kPatternPixels = int64_t{1} << 22;
// What decoding one bitmap pixel costs, in pixels of the budget: it is written three times
// (colour indices or channels, then the surface) by code slower than cairo's. Run-length
// pixels cost more: they are not paid for by bytes of the file, up to 128 of them a byte.
constexpr double kDibPixelCost = 4.0;
// A run-length bitmap of 1000 x 1000 takes 16 million pixels from the budget, against 4 million
// for an uncompressed one.
constexpr double kRunLengthDibPixelCost = 16.0;

// Window extents are divisors in LogicalToDevice, so zero must not get into the state. Negative
// extents are valid and mirror the axis.
bool ValidExtent(PointD e) {
    return e.x != 0.0 && e.y != 0.0 && std::isfinite(e.x) && std::isfinite(e.y);
}

// A zero denominator gives 0, which makes the scaled extent 0; ValidExtent then rejects it, and
// the old extents stay in force for both axes.
double Ratio(double num, double denom) {
    return denom != 0.0 ? num / denom : 0.0;
}

// Millimetres per logical unit of the fixed map modes (0 for the others).
double MillimetresPerUnit(int mode) {
    switch (mode) {
        case kMmLoMetric:
            return 0.1;
        case kMmHiMetric:
            return 0.01;
        case kMmLoEnglish:
            return 0.254;
        case kMmHiEnglish:
            return 0.0254;
        case kMmTwips:
            return 25.4 / 1440.0;
        default:
            return 0.0;
    }
}

// An 8 x 8 hatch tile in the hatch colour on a transparent ground.
CairoSurface HatchTile(uint32_t hatch, uint32_t colourRef) {
    // ARGB32 holds premultiplied colour. The pixels here are either fully opaque or 0, so no
    // multiplication is needed.
    CairoSurface tile(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
    if (cairo_surface_status(tile.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(tile.get());
    uint8_t* data = cairo_image_surface_get_data(tile.get());
    const int stride = cairo_image_surface_get_stride(tile.get());
    // The colour reference keeps red in its lowest byte and cairo's word keeps blue there, so the
    // two swap places: 0x000000FF, pure red, becomes 0xFFFF0000.
    const uint32_t colour = 0xFF000000u | ((colourRef & 0xFF) << 16) | (colourRef & 0xFF00) |
                            ((colourRef >> 16) & 0xFF);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x) {
            bool on = false;
            switch (hatch) {
                case kHsHorizontal:
                    on = y == 4;
                    break;
                case kHsVertical:
                    on = x == 4;
                    break;
                case kHsFDiagonal:
                    on = x == y;
                    break;
                case kHsBDiagonal:
                    on = x + y == 7;
                    break;
                case kHsCross:
                    on = x == 4 || y == 4;
                    break;
                default:
                    // The diagonal cross and unknown hatch numbers both end up here.
                    on = x == y || x + y == 7;
                    break;
            }
            row[x] = on ? colour : 0;
        }
    }
    cairo_surface_mark_dirty(tile.get());
    return tile;
}

}  // namespace

// The canvas draws through a cairo context that it does not own, at one cairo unit per surface
// pixel. DevicePath::Emit requires the identity matrix set below, so later code must not leave
// another matrix on the context.
GdiCanvas::GdiCanvas(cairo_t* cr, int width, int height, const Affine& deviceToSurface,
                     PointD pixelsPerMm, bool flippedSurface)
    : m_Cr(cr),
      m_Width(width),
      m_Height(height),
      m_DeviceToSurface(deviceToSurface),
      m_PixelsPerMm(pixelsPerMm),
      m_PixelCentre{0.5, flippedSurface ? -0.5 : 0.5},
      m_Flipped(flippedSurface),
      m_PixelBudget(kPixelBudgetSurfaces * width * height + kPixelBudgetFloor),
      m_PatternPixels(kPatternPixels),
      m_ClipBudget(kClipBudget),
      m_SegmentBudget(kSegmentBudget) {
    cairo_set_antialias(m_Cr, CAIRO_ANTIALIAS_NONE);
    cairo_identity_matrix(m_Cr);
}

// --- Mapping ---------------------------------------------------------------------------------

const Affine& GdiCanvas::LogicalToDevice() {
    // The combined matrix is cached. Code that changes the map mode, an origin, an extent, the
    // world transform or the whole state must set m_MappingDirty, or points go on being mapped the
    // old way.
    if (!m_MappingDirty) return m_LogicalToDevice;
    const State& s = m_State;
    double sx = 1.0;
    double sy = 1.0;
    if (const double mm = MillimetresPerUnit(s.mapMode); mm > 0.0) {
        sx = mm * m_PixelsPerMm.x;
        // In the fixed metric and English modes, y grows upwards while device rows count
        // downwards, hence the minus sign.
        sy = -mm * m_PixelsPerMm.y;
    } else if (s.mapMode == kMmIsotropic || s.mapMode == kMmAnisotropic) {
        sx = s.viewportExt.x / s.windowExt.x;
        sy = s.viewportExt.y / s.windowExt.y;
        if (s.mapMode == kMmIsotropic) {
            // Isotropic mode uses the smaller of the two scales on both axes, so that shapes keep
            // their proportions, but each axis keeps its own direction: 2 and -0.5 become 0.5 and
            // -0.5.
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    // The translation sends the window origin to the viewport origin. With window origin 100,
    // viewport origin 0 and scale 0.5 it is -50, so that logical 100 lands on 0.
    const Affine page{
        sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
    // The order matters: world transform first, then the page mapping, then the step from
    // reference device to surface.
    m_LogicalToDevice = Affine::Then(Affine::Then(s.world, page), m_DeviceToSurface);
    m_MappingDirty = false;
    return m_LogicalToDevice;
}

// One scale for lengths that have no direction, such as pen widths: the square root of the area
// scale. Axis scales of 2 and 8 give 4.
double GdiCanvas::LogicalScale() {
    return std::sqrt(std::abs(LogicalToDevice().Determinant()));
}

void GdiCanvas::SetMapMode(int mode) {
    if (mode < kMmText || mode > kMmAnisotropic) return;
    m_State.mapMode = mode;
    m_MappingDirty = true;
}

void GdiCanvas::SetWindowOrg(PointD p) {
    m_State.windowOrg = p;
    m_MappingDirty = true;
}

void GdiCanvas::SetWindowExt(PointD e) {
    if (!ValidExtent(e)) return;
    m_State.windowExt = e;
    m_MappingDirty = true;
}

void GdiCanvas::SetViewportOrg(PointD p) {
    m_State.viewportOrg = p;
    m_MappingDirty = true;
}

void GdiCanvas::SetViewportExt(PointD e) {
    if (!ValidExtent(e)) return;
    m_State.viewportExt = e;
    m_MappingDirty = true;
}

void GdiCanvas::OffsetWindowOrg(PointD d) {
    // Goes through the setter, which also marks the mapping as changed.
    SetWindowOrg({m_State.windowOrg.x + d.x, m_State.windowOrg.y + d.y});
}

void GdiCanvas::OffsetViewportOrg(PointD d) {
    SetViewportOrg({m_State.viewportOrg.x + d.x, m_State.viewportOrg.y + d.y});
}

void GdiCanvas::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
    SetWindowExt(
        {m_State.windowExt.x * Ratio(xNum, xDenom), m_State.windowExt.y * Ratio(yNum, yDenom)});
}

void GdiCanvas::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
    SetViewportExt(
        {m_State.viewportExt.x * Ratio(xNum, xDenom), m_State.viewportExt.y * Ratio(yNum, yDenom)});
}

void GdiCanvas::SetWorldTransform(const Affine& m) {
    // A matrix with an infinite or undefined entry is ignored and the previous one kept; products
    // built by ModifyWorldTransform pass this check as well.
    if (!m.IsFinite()) return;
    m_State.world = m;
    m_MappingDirty = true;
}

void GdiCanvas::ModifyWorldTransform(const Affine& m, uint32_t mode) {
    // Mode 1 resets to the identity and mode 4 replaces the matrix. Modes 2 and 3 differ in order:
    // 2 applies the new matrix before the current one, 3 after it. Other modes change nothing.
    switch (mode) {
        case 1:
            SetWorldTransform(Affine{});
            break;
        case 2:
            SetWorldTransform(Affine::Then(m, m_State.world));
            break;
        case 3:
            SetWorldTransform(Affine::Then(m_State.world, m));
            break;
        case 4:
            SetWorldTransform(m);
            break;
        default:
            break;
    }
}

// --- State -----------------------------------------------------------------------------------

void GdiCanvas::SaveDC() {
    // At the limit neither stack grows, so m_Saved and cairo's stack keep the same depth.
    if (m_Saved.size() >= kMaxSavedStates) return;
    m_Saved.push_back(m_State);
    cairo_save(m_Cr);  // the clip travels with the saved state
}

void GdiCanvas::RestoreDC(int relative) {
    const int64_t depth = static_cast<int64_t>(m_Saved.size());
    // Negative numbers count back from the newest saved state, positive ones from the oldest,
    // starting at 1. With three states saved, -1 gives target 2 and undoes one save, while 1 gives
    // target 0 and undoes all three.
    const int64_t target = relative < 0 ? depth + relative : int64_t{relative} - 1;
    if (relative == 0 || target < 0 || target >= depth) return;
    // Each popped state is matched by one cairo_restore, so the clip and the accumulated
    // clipPieces in the state go back together.
    while (static_cast<int64_t>(m_Saved.size()) > target) {
        m_State = std::move(m_Saved.back());
        m_Saved.pop_back();
        cairo_restore(m_Cr);
    }
    // The restored state may have another mapping than the cached matrix.
    m_MappingDirty = true;
}

// --- Objects ---------------------------------------------------------------------------------

void GdiCanvas::StoreObject(size_t index, GdiObject object) {
    if (index >= kMaxObjects) return;
    if (index >= m_Objects.size()) {
        // Slots skipped by a sparse index become free ones: storing at 5 in a table of 2 adds 2, 3
        // and 4 to the set. They are larger than every slot already in it, which is why the end is
        // a good hint for inserting.
        for (size_t i = m_Objects.size(); i < index; ++i) m_FreeSlots.insert(m_FreeSlots.end(), i);
        m_Objects.resize(index + 1);
    }
    // Keeps m_FreeSlots equal to the set of empty slots within the table; FirstFreeSlot relies on
    // this.
    if (object.kind == ObjectKind::Empty) {
        m_FreeSlots.insert(index);
    } else {
        m_FreeSlots.erase(index);
    }
    m_Objects[index] = std::move(object);
}

void GdiCanvas::SelectObject(size_t index) {
    if (index >= m_Objects.size()) return;
    // Pens and brushes are copied into the state, so deleting or replacing the slot afterwards
    // does not change what is selected. Empty slots and objects of other kinds leave the selection
    // as it is.
    const GdiObject& object = m_Objects[index];
    if (object.kind == ObjectKind::Pen) m_State.pen = object.pen;
    if (object.kind == ObjectKind::Brush) m_State.brush = object.brush;
}

void GdiCanvas::SelectStockObject(uint32_t id) {
    // These greys have three equal bytes, so the byte order of a colour reference makes no
    // difference.
    static constexpr uint32_t kBrushGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (id < 5) {
        m_State.brush = Brush{kBsSolid, kBrushGreys[id], 0, nullptr};
    } else if (id == 5) {
        m_State.brush = Brush{kBsNull, 0, 0, nullptr};
    } else if (id == 6 || id == 7) {
        m_State.pen = Pen{kPsSolid, 0.0, id == 6 ? 0xFFFFFFu : 0u};
    } else if (id == 8) {
        m_State.pen = Pen{kPsNull, 0.0, 0};
    }
}

void GdiCanvas::DeleteObject(size_t index) {
    // Deleting stores an empty object, which also returns the slot to the free set; the table
    // itself does not shrink.
    if (index < m_Objects.size()) StoreObject(index, GdiObject{});
}

size_t GdiCanvas::FirstFreeSlot() const {
    // Kept as a set: a scan of the table for every new object is quadratic in the records.
    if (!m_FreeSlots.empty()) return *m_FreeSlots.begin();
    // With no gap left, the next index is the end of the table; a full table gives kMaxObjects,
    // which StoreObject ignores.
    return m_Objects.size() < kMaxObjects ? m_Objects.size() : kMaxObjects;
}

// --- Bitmaps ---------------------------------------------------------------------------------

DibImage GdiCanvas::LoadDib(const uint8_t* info, size_t infoBytes, const uint8_t* bits,
                            size_t bitsBytes, bool pattern) {
    bool compressed = false;
    // The size is judged from the header alone, so both budgets are charged before anything is
    // decoded.
    const int64_t pixels = DibPixels(info, infoBytes, bitsBytes, &compressed);
    if (pixels == 0) return {};
    if (pattern) {
        // A pattern over its allowance is just refused, and playback goes on. Failing the pixel
        // charge further down exhausts the canvas.
        if (pixels > m_PatternPixels) return {};
        m_PatternPixels -= pixels;
    }
    const double cost = compressed ? kRunLengthDibPixelCost : kDibPixelCost;
    if (!ChargePixels(double(pixels) * cost)) return {};
    return DecodeDib(info, infoBytes, bits, bitsBytes);
}

// --- Budget ----------------------------------------------------------------------------------

bool GdiCanvas::ChargeSegments(size_t count) {
    // All charging functions share m_Exhausted: once it is set they refuse everything, and the
    // player stops after the current record.
    if (m_Exhausted) return false;
    // The open path bracket is checked here too, so that it stops growing soon after it passes the
    // limit for a drawable path instead of when it is finally drawn.
    if (count > m_SegmentBudget || (m_InBracket && m_Bracket.Pieces() > kMaxPathPieces)) {
        m_Exhausted = true;
        return false;
    }
    m_SegmentBudget -= count;
    return true;
}

bool GdiCanvas::ChargePixels(double pixels) {
    if (m_Exhausted) return false;
    m_PixelBudget -= pixels;
    // Written as a negated comparison so that a budget that has become NaN also counts as
    // exhausted.
    if (!(m_PixelBudget >= 0.0)) m_Exhausted = true;
    return !m_Exhausted;
}

// Charges for the part of the path's bounding box that lies on the surface, widened by margin on
// each side for a pen. This is an upper estimate: a thin diagonal costs as much as its full
// rectangle.
bool GdiCanvas::Charge(const DevicePath& path, double margin) {
    if (m_Exhausted) return false;
    if (path.Empty()) return true;
    if (path.Pieces() > kMaxPathPieces) {
        m_Exhausted = true;
        return false;
    }
    const double w = std::clamp(path.MaxX() + margin, 0.0, double(m_Width)) -
                     std::clamp(path.MinX() - margin, 0.0, double(m_Width));
    const double h = std::clamp(path.MaxY() + margin, 0.0, double(m_Height)) -
                     std::clamp(path.MinY() - margin, 0.0, double(m_Height));
    // The extra 16 pixels make paths entirely off the surface cost something, since their clamped
    // box has no area; a long run of them still uses up the budget.
    m_PixelBudget -= w * h + 16.0;
    if (m_PixelBudget < 0.0) m_Exhausted = true;
    return !m_Exhausted;
}

// --- Filling and stroking --------------------------------------------------------------------

void GdiCanvas::SetSolidSource(uint32_t colourRef) {
    const Colour c = Colour::FromColorRef(colourRef);
    cairo_set_source_rgb(m_Cr, c.r, c.g, c.b);
}

void GdiCanvas::SetTileSource(cairo_surface_t* tile) {
    CairoPattern pattern(cairo_pattern_create_for_surface(tile));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    if (m_Flipped) {  // keep the tile upright in the picture
        cairo_matrix_t flip;
        cairo_matrix_init_scale(&flip, 1.0, -1.0);
        cairo_pattern_set_matrix(pattern.get(), &flip);
    }
    cairo_set_source(m_Cr, pattern.get());
}

bool GdiCanvas::SetBrushSource() {
    const Brush& brush = m_State.brush;
    switch (brush.style) {
        case kBsSolid:
            SetSolidSource(brush.colour);
            return true;
        case kBsHatched: {
            CairoSurface tile = HatchTile(brush.hatch, brush.colour);
            if (!tile) return false;
            CairoPattern pattern(cairo_pattern_create_for_surface(tile.get()));
            cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
            cairo_set_source(m_Cr, pattern.get());
            return true;
        }
        case kBsPattern:
        case kBsDibPattern:
        case kBsDibPatternPt: {
            if (!brush.pattern) return false;
            CairoPattern pattern(cairo_pattern_create_for_surface(brush.pattern.get()));
            cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
            cairo_set_source(m_Cr, pattern.get());
            return true;
        }
        default:
            return false;  // the null brush and unknown styles paint nothing
    }
}

void GdiCanvas::Fill(const DevicePath& path) {
    const Brush& brush = m_State.brush;
    if (brush.style == kBsNull || path.Empty() || !Charge(path)) return;
    cairo_set_fill_rule(m_Cr, m_State.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    // Hatch tiles are transparent between their lines, so in opaque background mode the ground is
    // filled first.
    if (brush.style == kBsHatched && m_State.bkOpaque) {
        SetSolidSource(m_State.bkColour);
        path.Emit(m_Cr);
        cairo_fill(m_Cr);
    }
    if (!SetBrushSource()) return;
    // The path is emitted again because cairo_fill clears the current path.
    path.Emit(m_Cr);
    cairo_fill(m_Cr);
}

void GdiCanvas::Stroke(const DevicePath& path) {
    const Pen& pen = m_State.pen;
    const uint32_t style = pen.style & kPsStyleMask;
    if (style == kPsNull || path.Empty()) return;
    double width = std::min(pen.width * LogicalScale(), kMaxPenWidth);
    // Pens up to 1.5 pixels wide, including width 0, become one-pixel lines. The negated test puts
    // a NaN width there as well.
    const bool cosmetic = !(width > 1.5);
    if (cosmetic) width = 1.0;
    if (!Charge(path, width)) return;
    // Each segment, join and cap of a wide pen is rasterised on its own, as large as the pen.
    const double reach = std::min(width, double(m_Width)) * std::min(width, double(m_Height));

    // One-pixel lines run through pixel centres; wide ones follow the path itself.
    const PointD offset = cosmetic ? m_PixelCentre : PointD{0.0, 0.0};
    cairo_set_line_width(m_Cr, width);
    switch (pen.style & kPsEndCapMask) {
        case kPsEndCapSquare:
            cairo_set_line_cap(m_Cr, CAIRO_LINE_CAP_SQUARE);
            break;
        case kPsEndCapFlat:
            cairo_set_line_cap(m_Cr, CAIRO_LINE_CAP_BUTT);
            break;
        default:
            cairo_set_line_cap(m_Cr, cosmetic ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
            break;
    }
    switch (pen.style & kPsJoinMask) {
        case kPsJoinBevel:
            cairo_set_line_join(m_Cr, CAIRO_LINE_JOIN_BEVEL);
            break;
        case kPsJoinMiter:
            cairo_set_line_join(m_Cr, CAIRO_LINE_JOIN_MITER);
            break;
        default:
            cairo_set_line_join(m_Cr, CAIRO_LINE_JOIN_ROUND);
            break;
    }

    // Dash lengths in pixels for one-pixel pens, in pen widths for wide ones.
    static constexpr double kDash[] = {18, 6};
    static constexpr double kDot[] = {3, 3};
    static constexpr double kDashDot[] = {9, 6, 3, 6};
    static constexpr double kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    static constexpr double kAlternate[] = {1, 1};
    std::span<const double> dashes;
    switch (style) {
        case kPsDash:
            dashes = kDash;
            break;
        case kPsDot:
            dashes = kDot;
            break;
        case kPsDashDot:
            dashes = kDashDot;
            break;
        case kPsDashDotDot:
            dashes = kDashDotDot;
            break;
        case kPsAlternate:
            dashes = kAlternate;
            break;
        default:
            break;
    }
    path.Emit(m_Cr, offset.x, offset.y);
    // One period is the sum of a pattern's dashes and gaps. A dashed pen 4 pixels wide has a
    // period of 24 x 4 = 96 pixels, so a path of 9600 pixels has 100 periods and adds 200 pieces
    // to the charge.
    double period = 0.0;
    for (double d : dashes) period += d;
    const double unit = cosmetic || style == kPsAlternate ? 1.0 : width;
    // A dash pattern over a very long path (most of it off the surface) would cost a stroke
    // per dash: such lines are drawn solid.
    const double periods = dashes.empty() ? 0.0 : path.Length() / (period * unit);
    // The negation also drops the pattern when the number of periods is NaN.
    if (!(periods <= kMaxDashes)) dashes = {};
    const double pieces =
        double(path.Size()) + (dashes.empty() ? 0.0 : periods * double(dashes.size()));
    // This second charge covers the work per segment and dash, which the bounding box charged
    // above does not reflect.
    if (!ChargePixels(pieces * reach)) return;
    if (!dashes.empty()) {
        if (m_State.bkOpaque) {  // the gaps show the background colour
            SetSolidSource(m_State.bkColour);
            // Draws a solid line under the dashes and keeps the path for the second stroke. It
            // must come before cairo_set_dash, or the background would be dashed as well.
            cairo_stroke_preserve(m_Cr);
        }
        double scaled[6];
        for (size_t i = 0; i < dashes.size(); ++i) scaled[i] = dashes[i] * unit;
        cairo_set_dash(m_Cr, scaled, static_cast<int>(dashes.size()), 0.0);
    }
    SetSolidSource(pen.colour);
    cairo_stroke(m_Cr);
    // Dashes stay set on the context, so they are cleared here; otherwise the next solid pen would
    // come out dashed.
    cairo_set_dash(m_Cr, nullptr, 0, 0.0);
}

void GdiCanvas::Draw(const DevicePath& path, bool fill, bool stroke) {
    // The fill comes first, so that the outline lies on top of it.
    if (fill) Fill(path);
    if (stroke) Stroke(path);
}

// --- Paths and clipping ----------------------------------------------------------------------

void GdiCanvas::BeginPath() {
    // Starting a bracket drops an unfinished one but leaves m_Finished alone until EndPath
    // replaces it.
    m_InBracket = true;
    m_FigureOpen = false;
    m_Bracket.Clear();
}

void GdiCanvas::EndPath() {
    if (!m_InBracket) return;
    m_InBracket = false;
    m_FigureOpen = false;
    m_Finished = std::move(m_Bracket);
    // Moving may leave the old object with its former bounds and piece count, so a fresh one is
    // assigned.
    m_Bracket = DevicePath{};
}

void GdiCanvas::AbortPath() {
    m_InBracket = false;
    m_FigureOpen = false;
    m_Bracket.Clear();
    m_Finished.Clear();
}

void GdiCanvas::CloseFigure() {
    // Closing needs an open figure, so a repeated close adds nothing to the path.
    if (m_InBracket && m_FigureOpen) {
        m_Bracket.Close();
        m_FigureOpen = false;
    }
}

void GdiCanvas::FillPath() {
    Fill(m_Finished);
    // A finished path serves one operation; drawing it again takes a new bracket.
    m_Finished.Clear();
}

void GdiCanvas::StrokePath() {
    Stroke(m_Finished);
    m_Finished.Clear();
}

void GdiCanvas::StrokeAndFillPath() {
    // Both steps use the same path, so it is cleared only after the second one.
    Fill(m_Finished);
    Stroke(m_Finished);
    m_Finished.Clear();
}

bool GdiCanvas::ChargeClip(size_t pieces, bool replaces) {
    if (m_Exhausted) return false;
    if (pieces > kMaxPathPieces) {
        m_Exhausted = true;
        return false;
    }
    // The charge grows with the clip already in force: three rectangles intersected in turn cost 1
    // + 2 + 3 = 6. A replacing clip starts again from its own pieces, and RestoreDC brings back
    // the count that belongs to the restored clip.
    m_State.clipPieces = (replaces ? 0.0 : m_State.clipPieces) + double(pieces);
    m_ClipBudget -= m_State.clipPieces;
    if (m_ClipBudget < 0.0) m_Exhausted = true;
    return !m_Exhausted;
}

void GdiCanvas::SelectClipPath(uint32_t mode) {
    if (m_Finished.Empty() || !ChargeClip(m_Finished.Pieces(), mode == 5)) return;
    // Mode 5 replaces the clip. Since cairo_clip can only narrow the current one, the old clip has
    // to be removed first.
    if (mode == 5) cairo_reset_clip(m_Cr);
    cairo_set_fill_rule(m_Cr, m_State.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    m_Finished.Emit(m_Cr);
    cairo_clip(m_Cr);
    m_Finished.Clear();
}

void GdiCanvas::IntersectClipRect(PointD a, PointD b) {
    if (!ChargeClip(1, false)) return;
    DevicePath path;
    AddRectangle(path, a, b);
    // The fill rule also governs clipping and may be left over from an earlier fill, so it is set
    // for each clip.
    cairo_set_fill_rule(m_Cr, CAIRO_FILL_RULE_WINDING);
    path.Emit(m_Cr);
    cairo_clip(m_Cr);
}

void GdiCanvas::ExcludeClipRect(PointD a, PointD b) {
    if (!ChargeClip(2, false)) return;
    DevicePath path;
    AddRectangle(path, a, b);
    // A frame one pixel larger than the surface is added around the rectangle. Under the even-odd
    // rule points within both figures fall outside, so the clip keeps everything on the surface
    // except the rectangle.
    path.MoveTo({-1.0, -1.0});
    path.LineTo({m_Width + 1.0, -1.0});
    path.LineTo({m_Width + 1.0, m_Height + 1.0});
    path.LineTo({-1.0, m_Height + 1.0});
    path.Close();
    cairo_set_fill_rule(m_Cr, CAIRO_FILL_RULE_EVEN_ODD);
    path.Emit(m_Cr);
    cairo_clip(m_Cr);
}

void GdiCanvas::SelectClipRects(std::span<const PointD> corners, uint32_t mode) {
    if (!ChargeClip(corners.size() / 2, mode == 5)) return;
    if (mode == 5) cairo_reset_clip(m_Cr);
    // With no rectangles, mode 5 has by now removed the clip, and nothing replaces it.
    if (corners.size() < 2) return;
    DevicePath path;
    for (size_t i = 0; i + 1 < corners.size(); i += 2) {
        // Every rectangle turns the same way, so that the nonzero rule unites them.
        const PointD p = m_DeviceToSurface.Apply(corners[i]);
        const PointD q = m_DeviceToSurface.Apply(corners[i + 1]);
        const PointD a{std::min(p.x, q.x), std::min(p.y, q.y)};
        const PointD b{std::max(p.x, q.x), std::max(p.y, q.y)};
        path.MoveTo(a);
        path.LineTo({b.x, a.y});
        path.LineTo(b);
        path.LineTo({a.x, b.y});
        path.Close();
    }
    cairo_set_fill_rule(m_Cr, CAIRO_FILL_RULE_WINDING);
    path.Emit(m_Cr);
    cairo_clip(m_Cr);
}

}  // namespace metafile
