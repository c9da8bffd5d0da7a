#pragma once

#include <cstddef>
#include <vector>

#include "GdiTypes.h"

namespace metafile {

// A path in device pixels: what a shape record or a path bracket adds up to before it is
// filled, stroked or used as a clip. Coordinates are clamped to a range that cairo's fixed-point
// arithmetic represents exactly.
class DevicePath {
public:
    void MoveTo(PointD p);
    void LineTo(PointD p);
    void CurveTo(PointD c1, PointD c2, PointD p);
    void Close();
    void Clear();

    bool Empty() const { return m_Ops.empty(); }
    size_t Size() const { return m_Ops.size(); }
    // What filling, stroking or clipping to the path costs cairo, in line segments: a curve
    // counts as about the lines cairo flattens a small arc into.
    size_t Pieces() const { return m_Pieces; }
    static constexpr size_t kCurvePieces = 8;
    // The bounding box of every point, in device pixels.
    double MinX() const { return m_MinX; }
    double MinY() const { return m_MinY; }
    double MaxX() const { return m_MaxX; }
    double MaxY() const { return m_MaxY; }

    // The length of every line and of every curve's control polygon (at least the curve's
    // length), in device pixels.
    double Length() const;

    // Replaces cairo's current path with this one, moved by (dx, dy); cairo's matrix must be
    // the identity.
    void Emit(cairo_t* cr, double dx = 0.0, double dy = 0.0) const;

    static constexpr double kCoordinateLimit = 1 << 21;

private:
    enum class Kind : unsigned char { Move, Line, Curve, Close };
    struct Op {
        Kind kind;
        PointD p[3];
    };
    PointD Clamp(PointD p);

    std::vector<Op> m_Ops;
    size_t m_Pieces = 0;
    double m_MinX = 0.0, m_MinY = 0.0, m_MaxX = 0.0, m_MaxY = 0.0;
};

}  // namespace metafile
