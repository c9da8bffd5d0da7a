// The drawing records of GdiCanvas: lines, shapes, poly records, pixels and bitmaps.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "GdiCanvas.h"

namespace metafile {

namespace {

constexpr double kPi = std::numbers::pi;

// The argument order follows cairo_matrix_init, which takes the matrix column by column: xx, yx,
// then xy, yy, then the translation.
cairo_matrix_t ToCairo(const Affine& a) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, a.xx, a.yx, a.xy, a.yy, a.x0, a.y0);
    return m;
}

}  // namespace

// --- Shapes ----------------------------------------------------------------------------------

void GdiCanvas::AddEllipseArc(DevicePath& path, PointD c, PointD r, double start, double sweep,
                              bool connect) {
    // One cubic covers at most a quarter turn, where it stays close to the ellipse. A full turn
    // divides to 4, and the 1e-9 keeps a rounding error just above 4 from adding a fifth piece. A
    // zero sweep still gets one segment.
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / segments;
    // The length of the control arms as a fraction of the tangent: for a quarter turn 4/3 *
    // tan(pi/8), about 0.5523. A negative sweep makes step and k negative, so the arms then point
    // backwards along the curve as they must.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    const auto point = [&](double a) {
        return PointD{c.x + r.x * std::cos(a), c.y + r.y * std::sin(a)};
    };
    // The derivative of point by the angle, not normalised, so that k scales it correctly on both
    // axes of the ellipse.
    const auto tangent = [&](double a) { return PointD{-r.x * std::sin(a), r.y * std::cos(a)}; };
    const Affine& m = LogicalToDevice();
    const PointD first = m.Apply(point(start));
    // Connecting draws a straight line from the path's current end to the start of the arc;
    // RoundRect gets its sides this way and a pie its first edge.
    if (connect) {
        path.LineTo(first);
    } else {
        path.MoveTo(first);
    }
    for (int i = 0; i < segments; ++i) {
        const double a0 = start + step * i;
        const double a1 = a0 + step;
        const PointD p0 = point(a0), p1 = point(a1), t0 = tangent(a0), t1 = tangent(a1);
        // The arc is built in logical units and only its control points are mapped. An affine map
        // of the control points maps the whole curve, so rotated or sheared ellipses come out
        // right.
        path.CurveTo(m.Apply({p0.x + k * t0.x, p0.y + k * t0.y}),
                     m.Apply({p1.x - k * t1.x, p1.y - k * t1.y}), m.Apply(p1));
    }
}

// Appends one closed figure to path and charges nothing: callers charge the segments first.
void GdiCanvas::AddPolygon(DevicePath& path, std::span<const PointD> points) {
    const Affine& m = LogicalToDevice();
    for (size_t i = 0; i < points.size(); ++i) {
        const PointD d = m.Apply(points[i]);
        if (i == 0) {
            path.MoveTo(d);
        } else {
            path.LineTo(d);
        }
    }
    path.Close();
}

void GdiCanvas::AddRectangle(DevicePath& path, PointD a, PointD b) {
    // The corners run round the rectangle, so a and b may be any two opposite corners; swapping
    // them only changes the direction or the starting point.
    const PointD corners[] = {a, {b.x, a.y}, b, {a.x, b.y}};
    AddPolygon(path, corners);
}

void GdiCanvas::MoveTo(PointD p) {
    m_State.position = p;
    // Nothing is added to the path here. Clearing the flag makes the next LineTo, PolylineTo,
    // PolyBezierTo or ArcTo in a bracket begin a new figure at this position.
    m_FigureOpen = false;
}

void GdiCanvas::LineTo(PointD p) {
    const PointD points[] = {p};
    PolylineTo(points);
}

// Draws from the current position through the points and leaves the position on the last one. When
// the budget refuses the segments, the position stays where it was.
void GdiCanvas::PolylineTo(std::span<const PointD> points) {
    if (points.empty() || !ChargeSegments(points.size())) return;
    DevicePath local;
    // With a bracket open, path is the bracket and local stays empty, which is why local is drawn
    // only outside a bracket. The other shapes follow the same pattern.
    DevicePath& path = Target(local);
    const Affine& m = LogicalToDevice();
    // Within a bracket, consecutive calls extend one figure so that their lines join; a move is
    // needed only when no figure is open. The position is kept in logical units and mapped here,
    // with the mapping now in force.
    if (!m_InBracket || !m_FigureOpen) path.MoveTo(m.Apply(m_State.position));
    for (const PointD& p : points) path.LineTo(m.Apply(p));
    m_State.position = points.back();
    if (m_InBracket) {
        m_FigureOpen = true;
    } else {
        Draw(local, false, true);
    }
}

void GdiCanvas::Polyline(std::span<const PointD> points) {
    if (points.size() < 2 || !ChargeSegments(points.size())) return;
    DevicePath local;
    DevicePath& path = Target(local);
    const Affine& m = LogicalToDevice();
    path.MoveTo(m.Apply(points[0]));
    for (size_t i = 1; i < points.size(); ++i) path.LineTo(m.Apply(points[i]));
    // The current position is neither used nor changed, so a later LineTo must start from it in a
    // new figure instead of continuing from the end of this line.
    m_FigureOpen = false;
    if (!m_InBracket) Draw(local, false, true);
}

void GdiCanvas::PolyPolyline(std::span<const PointD> points, std::span<const uint32_t> counts) {
    size_t next = 0;
    for (uint32_t count : counts) {
        // next never exceeds points.size(), so the subtraction cannot wrap. With 5 points and
        // counts 3 and 4, the first line is drawn, then 4 > 2 ends the record.
        if (count > points.size() - next) return;
        Polyline(points.subspan(next, count));
        next += count;
    }
}

void GdiCanvas::Polygon(std::span<const PointD> points) {
    if (points.size() < 2 || !ChargeSegments(points.size())) return;
    DevicePath local;
    DevicePath& path = Target(local);
    AddPolygon(path, points);
    m_FigureOpen = false;
    if (!m_InBracket) Draw(local, true, true);
}

// Collects the polygons in one path and draws them together, so that the fill mode decides about
// overlaps and an inner polygon can become a hole. Drawing them one by one would fill it.
void GdiCanvas::PolyPolygon(std::span<const PointD> points, std::span<const uint32_t> counts) {
    if (!ChargeSegments(points.size() + counts.size())) return;
    DevicePath local;
    DevicePath& path = Target(local);
    size_t next = 0;
    for (uint32_t count : counts) {
        // A count beyond the remaining points ends the loop, but the polygons gathered before it
        // are still drawn.
        if (count > points.size() - next) break;
        // A polygon of fewer than two points is left out, yet its points are still stepped over to
        // keep the later ones aligned.
        if (count >= 2) AddPolygon(path, points.subspan(next, count));
        next += count;
    }
    m_FigureOpen = false;
    if (!m_InBracket) Draw(local, true, true);
}

void GdiCanvas::PolyBezier(std::span<const PointD> points) {
    // The first point starts the curve and each further three add a piece, so 4, 7 or 10 points
    // are accepted; any other number drops the whole record.
    if (points.size() < 4 || (points.size() - 1) % 3 != 0 || !ChargeSegments(points.size())) return;
    DevicePath local;
    DevicePath& path = Target(local);
    const Affine& m = LogicalToDevice();
    path.MoveTo(m.Apply(points[0]));
    for (size_t i = 1; i + 2 < points.size(); i += 3) {
        path.CurveTo(m.Apply(points[i]), m.Apply(points[i + 1]), m.Apply(points[i + 2]));
    }
    m_FigureOpen = false;
    if (!m_InBracket) Draw(local, false, true);
}

void GdiCanvas::PolyBezierTo(std::span<const PointD> points) {
    // The current position serves as the starting point, so the number of points must be a
    // multiple of three, without the extra one that PolyBezier takes.
    if (points.empty() || points.size() % 3 != 0 || !ChargeSegments(points.size())) return;
    DevicePath local;
    DevicePath& path = Target(local);
    const Affine& m = LogicalToDevice();
    if (!m_InBracket || !m_FigureOpen) path.MoveTo(m.Apply(m_State.position));
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        path.CurveTo(m.Apply(points[i]), m.Apply(points[i + 1]), m.Apply(points[i + 2]));
    }
    m_State.position = points.back();
    if (m_InBracket) {
        m_FigureOpen = true;
    } else {
        Draw(local, false, true);
    }
}

void GdiCanvas::Rectangle(PointD a, PointD b) {
    if (!ChargeSegments(4)) return;
    DevicePath local;
    DevicePath& path = Target(local);
    AddRectangle(path, a, b);
    m_FigureOpen = false;
    if (!m_InBracket) Draw(local, true, true);
}

void GdiCanvas::Ellipse(PointD a, PointD b) {
    if (!ChargeSegments(4)) return;
    DevicePath local;
    DevicePath& path = Target(local);
    const PointD c{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // Absolute values let the corners come in any order: (10, 6) and (0, 0) give centre (5, 3) and
    // radius (5, 3).
    const PointD r{std::abs(b.x - a.x) / 2, std::abs(b.y - a.y) / 2};
    AddEllipseArc(path, c, r, 0.0, 2 * kPi, false);
    path.Close();
    m_FigureOpen = false;
    if (!m_InBracket) Draw(local, true, true);
}

void GdiCanvas::RoundRect(PointD a, PointD b, PointD corner) {
    const double l = std::min(a.x, b.x), r = std::max(a.x, b.x);
    const double t = std::min(a.y, b.y), btm = std::max(a.y, b.y);
    // corner holds the full width and height of the corner ellipse, hence the halving, and a
    // radius is capped at half the side. A 100 x 40 box with corner 20 x 60 gets rx = 10 and ry =
    // min(30, 20) = 20.
    const double rx = std::min(std::abs(corner.x) / 2, (r - l) / 2);
    const double ry = std::min(std::abs(corner.y) / 2, (btm - t) / 2);
    // Without a radius on both axes the corners are square. This comes before the charge because
    // Rectangle makes its own.
    if (!(rx > 0.0 && ry > 0.0)) {
        Rectangle(a, b);
        return;
    }
    if (!ChargeSegments(12)) return;
    DevicePath local;
    DevicePath& path = Target(local);
    const PointD radius{rx, ry};
    // The outline starts at the left end of the top side. With y down, -pi/2 is the top of an
    // ellipse, so the four quarter arcs run top right, bottom right, bottom left, top left, and
    // each connecting line draws the side before it.
    path.MoveTo(LogicalToDevice().Apply({l + rx, t}));
    AddEllipseArc(path, {r - rx, t + ry}, radius, -kPi / 2, kPi / 2, true);
    AddEllipseArc(path, {r - rx, btm - ry}, radius, 0.0, kPi / 2, true);
    AddEllipseArc(path, {l + rx, btm - ry}, radius, kPi / 2, kPi / 2, true);
    AddEllipseArc(path, {l + rx, t + ry}, radius, kPi, kPi / 2, true);
    path.Close();
    m_FigureOpen = false;
    if (!m_InBracket) Draw(local, true, true);
}

void GdiCanvas::Arc(ArcKind kind, PointD a, PointD b, PointD start, PointD end) {
    if (!ChargeSegments(8)) return;
    const PointD c{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const PointD r{std::abs(b.x - a.x) / 2, std::abs(b.y - a.y) / 2};
    // The radial points fix the angles on the ellipse as if it were a circle.
    const auto angle = [&](PointD p) {
        // Dividing by the radii turns the ellipse into a unit circle: with radii 10 and 5, a point
        // 10 right of and 5 below the centre gives pi/4. A flat box has a zero radius, which must
        // not be divided by.
        const double dx = r.x > 0 ? (p.x - c.x) / r.x : p.x - c.x;
        const double dy = r.y > 0 ? (p.y - c.y) / r.y : p.y - c.y;
        return std::atan2(dy, dx);
    };
    const double a0 = angle(start);
    // Both angles lie within -pi to pi, so the difference is within one turn either way and the
    // loops below run at most twice. From angle 0 to pi/2, the clockwise sweep is pi/2 and the
    // counter-clockwise one -3pi/2.
    double sweep = angle(end) - a0;
    // Counter-clockwise on the page (y down) is the decreasing angle; equal points are a full turn.
    if (m_State.clockwise) {
        while (sweep <= 0.0) sweep += 2 * kPi;
    } else {
        while (sweep >= 0.0) sweep -= 2 * kPi;
    }
    DevicePath local;
    DevicePath& path = Target(local);
    const Affine& m = LogicalToDevice();
    switch (kind) {
        case ArcKind::Arc:
            AddEllipseArc(path, c, r, a0, sweep, false);
            m_FigureOpen = false;
            break;
        case ArcKind::ArcTo:
            // The arc is joined to the current position by a straight line, so that position must
            // be in the path first unless an open figure already ends there.
            if (!m_InBracket || !m_FigureOpen) path.MoveTo(m.Apply(m_State.position));
            AddEllipseArc(path, c, r, a0, sweep, true);
            // ArcTo is the only kind that moves the current position: to the point on the ellipse,
            // not to end, which need only give a direction.
            m_State.position = {c.x + r.x * std::cos(a0 + sweep), c.y + r.y * std::sin(a0 + sweep)};
            m_FigureOpen = m_InBracket;
            break;
        case ArcKind::Chord:
            AddEllipseArc(path, c, r, a0, sweep, false);
            path.Close();
            m_FigureOpen = false;
            break;
        case ArcKind::Pie:
            // Starting at the centre makes the connecting line the first edge of the pie, and
            // Close draws the second.
            path.MoveTo(m.Apply(c));
            AddEllipseArc(path, c, r, a0, sweep, true);
            path.Close();
            m_FigureOpen = false;
            break;
    }
    if (m_InBracket) return;
    // Only the closed kinds enclose an area to fill; the other two are just stroked.
    const bool closed = kind == ArcKind::Chord || kind == ArcKind::Pie;
    Draw(local, closed, true);
}

void GdiCanvas::SetPixel(PointD p, uint32_t colour) {
    // A pixel is painted at once even while a path bracket is open, and never becomes part of the
    // path.
    if (m_Exhausted) return;
    const PointD d = LogicalToDevice().Apply(p);
    // The surface pixel whose centre is the picture pixel's centre nearest below and right.
    const double x = std::floor(d.x + m_PixelCentre.x - 0.5);
    // With a centre offset of 0.5 this is floor(d.y). With -0.5, where picture rows run up the
    // surface, 10 gives row 9, the one that follows the edge in the picture's direction.
    const double y = std::floor(d.y + m_PixelCentre.y - 0.5);
    // Written as a negated test so that a NaN coordinate is rejected too.
    if (!(x >= 0 && y >= 0 && x < m_Width && y < m_Height)) return;
    SetSolidSource(colour);
    cairo_rectangle(m_Cr, x, y, 1, 1);
    cairo_fill(m_Cr);
}

// Fills straight onto the surface without the pen, whether or not a path bracket is open.
void GdiCanvas::PatBlt(PointD origin, PointD size, uint32_t rop) {
    if (!ChargeSegments(4)) return;
    DevicePath path;
    AddRectangle(path, origin, {origin.x + size.x, origin.y + size.y});
    if (!Charge(path)) return;
    cairo_set_fill_rule(m_Cr, CAIRO_FILL_RULE_WINDING);
    switch (rop) {
        case kRopPatCopy:
            // Leaving here is harmless to later drawing because the operator has not been changed
            // yet; kRopPatInvert keeps the same order.
            if (m_State.brush.style == kBsNull || !SetBrushSource()) return;
            break;
        case kRopBlackness:
            SetSolidSource(0x000000);
            break;
        case kRopWhiteness:
            SetSolidSource(0xFFFFFF);
            break;
        case kRopDstInvert:
            // The difference from white is 1 - d for each colour channel, which inverts what is
            // there.
            SetSolidSource(0xFFFFFF);
            cairo_set_operator(m_Cr, CAIRO_OPERATOR_DIFFERENCE);
            break;
        case kRopPatInvert:
            if (m_State.brush.style == kBsNull || !SetBrushSource()) return;
            cairo_set_operator(m_Cr, CAIRO_OPERATOR_DIFFERENCE);
            break;
        default:
            return;
    }
    path.Emit(m_Cr);
    cairo_fill(m_Cr);
    // The operator persists in the cairo context, and SetPixel, for one, fills with whatever is
    // set, so it must go back to OVER.
    cairo_set_operator(m_Cr, CAIRO_OPERATOR_OVER);
}

void GdiCanvas::DrawDib(const DibImage& image, PointD destOrigin, PointD destSize, PointD srcOrigin,
                        PointD srcSize, uint32_t rop, bool dibCoordinates) {
    cairo_operator_t op;
    switch (rop) {
        case kRopSrcCopy:
            op = CAIRO_OPERATOR_OVER;
            break;
        case kRopSrcAnd:
            // Multiplying by white keeps the destination and by black clears it, as AND does with
            // a mask.
            op = CAIRO_OPERATOR_MULTIPLY;
            break;
        case kRopSrcPaint:
            op = CAIRO_OPERATOR_LIGHTEN;
            break;
        case kRopSrcInvert:
            op = CAIRO_OPERATOR_DIFFERENCE;
            break;
        case kRopPatCopy:
        case kRopBlackness:
        case kRopWhiteness:
        case kRopDstInvert:
        case kRopPatInvert:
            // These operations need no source, so they are passed on before the image is checked
            // and work with an empty one.
            PatBlt(destOrigin, destSize, rop);
            return;
        default:
            return;
    }
    // The source sizes are divisors below, and a zero destination size would give a mapping that
    // cannot be inverted.
    if (!image.surface || srcSize.x == 0 || srcSize.y == 0 || destSize.x == 0 || destSize.y == 0) {
        return;
    }
    // The source rectangle's top row, counted from the top of the image.
    const double top =
        dibCoordinates && image.bottomUp ? image.height - srcOrigin.y - srcSize.y : srcOrigin.y;
    // Sends the source origin to destOrigin and its far corner to destOrigin + destSize. Source x
    // 10, width 20 onto x 100, width 40 scales by 2 with offset 100 - 10 * 2 = 80, so pixel 10
    // lands on 100 and pixel 30 on 140. Sizes of opposite sign give a negative scale, which
    // mirrors.
    const Affine imageToLogical{destSize.x / srcSize.x,
                                0,
                                0,
                                destSize.y / srcSize.y,
                                destOrigin.x - srcOrigin.x * destSize.x / srcSize.x,
                                destOrigin.y - top * destSize.y / srcSize.y};
    const Affine imageToSurface = Affine::Then(imageToLogical, LogicalToDevice());
    const double det = imageToSurface.Determinant();
    // The matrix is inverted further down, so one that is not finite or squashes the image to
    // almost no area is dropped here.
    if (!imageToSurface.IsFinite() || !std::isfinite(det) || std::abs(det) < 1e-12) return;

    // Only the part of the source rectangle that lies on the image is drawn.
    const double u0 = std::max(0.0, std::min(srcOrigin.x, srcOrigin.x + srcSize.x));
    // For an image 50 wide, source x 40 with width 20 is cut to 40..50, and the rest of the
    // destination stays untouched. Taking the smaller and larger end also handles negative source
    // sizes.
    const double u1 = std::min(double(image.width), std::max(srcOrigin.x, srcOrigin.x + srcSize.x));
    const double v0 = std::max(0.0, std::min(top, top + srcSize.y));
    const double v1 = std::min(double(image.height), std::max(top, top + srcSize.y));
    if (!(u0 < u1 && v0 < v1)) return;
    DevicePath path;
    // All four corners are mapped, as under a rotation or shear the drawn area is no upright
    // rectangle.
    const PointD corners[] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (size_t i = 0; i < 4; ++i) {
        const PointD d = imageToSurface.Apply(corners[i]);
        if (i == 0) {
            path.MoveTo(d);
        } else {
            path.LineTo(d);
        }
    }
    path.Close();
    if (!ChargeSegments(4) || !Charge(path)) return;

    cairo_matrix_t matrix = ToCairo(imageToSurface);
    // cairo's pattern matrix leads from the surface back to the image, the opposite of
    // imageToSurface.
    if (cairo_matrix_invert(&matrix) != CAIRO_STATUS_SUCCESS) return;
    CairoPattern pattern(cairo_pattern_create_for_surface(image.surface.get()));
    cairo_pattern_set_matrix(pattern.get(), &matrix);
    // A smoothing filter near the border reads beyond the image; padding repeats the edge pixels
    // there, where the default would blend in transparency.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern.get(),
                             m_State.stretchHalftone ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // cairo takes its own reference to the pattern, so the context can go on using it after the
    // local handle is gone.
    cairo_set_source(m_Cr, pattern.get());
    cairo_set_operator(m_Cr, op);
    cairo_set_fill_rule(m_Cr, CAIRO_FILL_RULE_WINDING);
    path.Emit(m_Cr);
    cairo_fill(m_Cr);
    cairo_set_operator(m_Cr, CAIRO_OPERATOR_OVER);
}

}  // namespace metafile
