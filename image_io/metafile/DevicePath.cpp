/*
 * Records move, line, curve and close operations and replays them into a cairo context. Points
 * pass through Clamp before being stored, which also extends the bounding box, so Length and Emit
 * see only bounded coordinates. A piece count grows alongside, with a curve weighted by
 * kCurvePieces.
 */
#include "DevicePath.h"

#include <algorithm>
#include <cmath>

namespace metafile {

PointD DevicePath::Clamp(PointD p) {
    const auto clamp = [](double v) {
        // NaN compares false with everything, so std::clamp would let it through; infinities do
        // end at the limit.
        if (!(v == v)) return 0.0;  // NaN
        return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
    };
    p = {clamp(p.x), clamp(p.y)};
    // An empty list restarts the box, so Clear can leave the old bounds alone. Callers must
    // therefore clamp before they push.
    const bool first = m_Ops.empty();
    m_MinX = first ? p.x : std::min(m_MinX, p.x);
    m_MinY = first ? p.y : std::min(m_MinY, p.y);
    m_MaxX = first ? p.x : std::max(m_MaxX, p.x);
    m_MaxY = first ? p.y : std::max(m_MaxY, p.y);
    return p;
}

void DevicePath::MoveTo(PointD p) {
    const PointD c = Clamp(p);
    m_Ops.push_back({Kind::Move, {c, {}, {}}});
    ++m_Pieces;
}

void DevicePath::LineTo(PointD p) {
    const PointD c = Clamp(p);
    m_Ops.push_back({Kind::Line, {c, {}, {}}});
    ++m_Pieces;
}

void DevicePath::CurveTo(PointD c1, PointD c2, PointD p) {
    const PointD a = Clamp(c1);
    const PointD b = Clamp(c2);
    const PointD c = Clamp(p);
    m_Ops.push_back({Kind::Curve, {a, b, c}});
    m_Pieces += kCurvePieces;
}

void DevicePath::Close() {
    if (m_Ops.empty()) return;
    m_Ops.push_back({Kind::Close, {}});
    ++m_Pieces;
}

void DevicePath::Clear() {
    m_Ops.clear();
    m_Pieces = 0;
}

// Curves count as their control polygon, never shorter than the curve itself: (0,0), (0,3), (4,3),
// (4,0) gives 3 + 4 + 3 = 10.
double DevicePath::Length() const {
    double length = 0.0;
    PointD current{0.0, 0.0};
    PointD start{0.0, 0.0};
    const auto step = [&](PointD to) {
        length += std::hypot(to.x - current.x, to.y - current.y);
        current = to;
    };
    for (const Op& op : m_Ops) {
        switch (op.kind) {
            case Kind::Move:
                current = start = op.p[0];
                break;
            case Kind::Line:
                step(op.p[0]);
                break;
            case Kind::Curve:
                step(op.p[0]);
                step(op.p[1]);
                step(op.p[2]);
                break;
            case Kind::Close:
                // This also moves current back to start, where cairo continues after a close.
                step(start);
                break;
        }
    }
    return length;
}

void DevicePath::Emit(cairo_t* cr, double dx, double dy) const {
    // Discards the context's previous path; the new one is left current for the caller to paint.
    cairo_new_path(cr);
    for (const Op& op : m_Ops) {
        switch (op.kind) {
            case Kind::Move:
                cairo_move_to(cr, op.p[0].x + dx, op.p[0].y + dy);
                break;
            case Kind::Line:
                cairo_line_to(cr, op.p[0].x + dx, op.p[0].y + dy);
                break;
            case Kind::Curve:
                cairo_curve_to(cr, op.p[0].x + dx, op.p[0].y + dy, op.p[1].x + dx, op.p[1].y + dy,
                               op.p[2].x + dx, op.p[2].y + dy);
                break;
            case Kind::Close:
                cairo_close_path(cr);
                break;
        }
    }
}

}  // namespace metafile
