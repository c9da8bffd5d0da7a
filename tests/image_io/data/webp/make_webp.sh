#!/usr/bin/env bash
# Re-creates the WebP fixtures with Debian's webp tools (cwebp, img2webp, webpmux, dwebp) and
# the reference pixels the reader must reproduce: each file decoded by dwebp into a PAM beside
# it. The source pictures are written by python3 as netpbm files. The tests need none of this.
set -euo pipefail
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pictures (../netpbm_pictures.py): smooth areas, edges and (for the RGBA one) alpha from
# opaque to fully clear.
python3 - "$work" <<'PY'
import sys
sys.path.insert(0, "..")
from netpbm_pictures import pam, ppm, picture, with_alpha
work = sys.argv[1]

rgb = picture(5, 3)
ppm(f"{work}/rgb.ppm", 32, 24, rgb)
pam(f"{work}/rgba.pam", 32, 24, with_alpha(rgb, 4))
ppm(f"{work}/small.ppm", 16, 12, lambda x, y, w, h: (200, 40 + 8 * x, 10 * y, 255))
ppm(f"{work}/full.ppm", 24, 20, lambda x, y, w, h: (10 * x, 200, 10 * y, 255))
ppm(f"{work}/full2.ppm", 24, 20, lambda x, y, w, h: (10 * y, 50, 10 * x, 255))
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
