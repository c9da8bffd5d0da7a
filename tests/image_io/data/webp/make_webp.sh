#!/usr/bin/env bash
# Re-creates the WebP fixtures with Debian's webp tools (cwebp, img2webp, webpmux, dwebp) and
# the reference pixels the reader must reproduce: each file decoded by dwebp into a PAM beside
# it. The source pictures are written by python3 as netpbm files. The tests need none of this.
set -euo pipefail
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Pictures with smooth areas, edges and (for the RGBA one) alpha from opaque to fully clear,
# the clear pixels keeping colours that an exact lossless file must keep.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]

def pam(name, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        for x in range(w):
            rows += bytes(pixel(x, y, w, h))
    with open(f"{work}/{name}", "wb") as f:
        f.write(f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode())
        f.write(rows)

def ppm(name, w, h, pixel):
    with open(f"{work}/{name}", "wb") as f:
        f.write(f"P6\n{w} {h}\n255\n".encode())
        for y in range(h):
            for x in range(w):
                f.write(bytes(pixel(x, y, w, h)[:3]))

def picture(x, y, w, h):
    red = 230 if (x // 5 + y // 3) % 2 else 20
    return (red, (y * 9) & 255, x * 255 // (w - 1), 255)

def with_alpha(x, y, w, h):
    r, g, b, _ = picture(x, y, w, h)
    a = 0 if x < 4 else min(255, (x + y) * 9)
    return (r, g, b, a)

ppm("rgb.ppm", 32, 24, picture)
pam("rgba.pam", 32, 24, with_alpha)
ppm("small.ppm", 16, 12, lambda x, y, w, h: (200, 40 + 8 * x, 10 * y, 255))
ppm("full.ppm", 24, 20, lambda x, y, w, h: (10 * x, 200, 10 * y, 255))
ppm("full2.ppm", 24, 20, lambda x, y, w, h: (10 * y, 50, 10 * x, 255))
PY

cwebp -quiet -q 80 "$work/rgb.ppm" -o lossy.webp
cwebp -quiet -q 80 -alpha_q 100 "$work/rgba.pam" -o lossy_alpha.webp
cwebp -quiet -lossless "$work/rgb.ppm" -o lossless.webp
cwebp -quiet -lossless -exact "$work/rgba.pam" -o lossless_alpha.webp

# An animation whose first frame (16 x 12 at 4, 2) leaves most of the 24 x 20 canvas clear.
cwebp -quiet -lossless "$work/small.ppm" -o "$work/small.webp"
cwebp -quiet -lossless "$work/full.ppm" -o "$work/full.webp"
webpmux -frame "$work/small.webp" +100+4+2 -frame "$work/full.webp" +100+0+0 -loop 0 \
  -o animated.webp >/dev/null 2>&1
# An animation as img2webp writes it, its first frame covering the canvas.
img2webp -lossless "$work/full.ppm" -d 100 "$work/full2.ppm" -o animated_full.webp >/dev/null 2>&1

# The metadata photo (colour profile, Exif, XMP) and a photo stored turned (Exif Orientation 6).
cwebp -quiet -q 90 -metadata icc,exif,xmp ../metadata/photo.jpg -o photo.webp
cwebp -quiet -q 90 -metadata exif ../orientation/o6.jpg -o o6.webp

# What dwebp makes of each still file; of the animations, their first frame.
for f in lossy lossy_alpha lossless lossless_alpha photo; do
  dwebp -quiet "$f.webp" -pam -o "$f.pam"
done
webpmux -get frame 1 animated.webp -o "$work/frame1.webp" >/dev/null 2>&1
dwebp -quiet "$work/frame1.webp" -pam -o animated_frame1.pam
webpmux -get frame 1 animated_full.webp -o "$work/frame1_full.webp" >/dev/null 2>&1
dwebp -quiet "$work/frame1_full.webp" -pam -o animated_full_frame1.pam
