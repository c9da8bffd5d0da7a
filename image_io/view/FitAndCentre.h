#pragma once

// Where a picture box draws an image of w x h pixels inside its interior of W x H pixels (the
// client area less a 1-pixel ring). The image is never enlarged; a larger one is shrunk by the
// factor of its larger ratio, the drawn size truncated, and centred by integer halving.
struct ImagePlacement {
    double factor = 1.0;
    int x = 0;  // left of the drawn image, in client coordinates
    int y = 0;
    int width = 0;  // trunc(w * factor)
    int height = 0;
};

constexpr ImagePlacement FitAndCentre(int interiorLeft, int interiorTop, int W, int H, int w,
                                      int h) {
    ImagePlacement p;
    if (W <= 0 || H <= 0) return p;  // no interior: nothing to draw
    if (w > W || h > H) {
        const double rw = static_cast<double>(w) / W;
        const double rh = static_cast<double>(h) / H;
        p.factor = rh >= rw ? 1.0 / rh : 1.0 / rw;
    }
    p.width = static_cast<int>(w * p.factor);
    p.height = static_cast<int>(h * p.factor);
    p.x = interiorLeft + (W - p.width) / 2;
    p.y = interiorTop + (H - p.height) / 2;
    return p;
}
