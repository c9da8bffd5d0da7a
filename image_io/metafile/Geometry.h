#pragma once

#include <cmath>

// Points and affine maps of the metafile player (free of cairo, for the reader's header).
namespace metafile {

struct PointD {
    double x = 0.0;
    double y = 0.0;
};

// An affine map in cairo's convention: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
struct Affine {
    double xx = 1.0, yx = 0.0, xy = 0.0, yy = 1.0, x0 = 0.0, y0 = 0.0;

    PointD Apply(PointD p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
    double Determinant() const { return xx * yy - xy * yx; }
    bool IsFinite() const {
        return std::isfinite(xx) && std::isfinite(yx) && std::isfinite(xy) && std::isfinite(yy) &&
               std::isfinite(x0) && std::isfinite(y0);
    }
    // The map that applies first, then second.
    static Affine Then(const Affine& first, const Affine& second) {
        Affine r;
        r.xx = second.xx * first.xx + second.xy * first.yx;
        r.yx = second.yx * first.xx + second.yy * first.yx;
        r.xy = second.xx * first.xy + second.xy * first.yy;
        r.yy = second.yx * first.xy + second.yy * first.yy;
        r.x0 = second.xx * first.x0 + second.xy * first.y0 + second.x0;
        r.y0 = second.yx * first.x0 + second.yy * first.y0 + second.y0;
        return r;
    }
    static Affine Translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Affine Scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
};

}  // namespace metafile
