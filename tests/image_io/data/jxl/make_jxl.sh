#!/usr/bin/env bash
# Re-creates the JPEG XL fixtures with Debian's libjxl tools (cjxl, djxl) and the reference
# pixels the reader must reproduce: each file decoded by djxl into a PAM beside it. The source
# pictures are written by python3 as netpbm files (the animation's frames as a GIF by
# ImageMagick). The tests need none of this.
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
with open(f"{work}/grey.pgm", "wb") as f:
    f.write(b"P5\n20 16\n255\n" + bytes((x * 12 + y * 3) & 255 for y in range(16) for x in range(20)))
# Frames of few colours, so that the GIF carrying them keeps every pixel.
ppm(f"{work}/frame1.ppm", 24, 20, lambda x, y, w, h: (10 * x, 200, 60 if y < 10 else 120, 255))
ppm(f"{work}/frame2.ppm", 24, 20, lambda x, y, w, h: (10 * y, 50, 10, 255))
PY

q() { cjxl "$@" >/dev/null 2>&1; }
q "$work/rgb.ppm" lossy.jxl -d 1 -e 7
q "$work/rgba.pam" lossy_alpha.jxl -d 1 -e 7
q "$work/rgb.ppm" lossless.jxl -d 0
q "$work/rgba.pam" lossless_alpha.jxl -d 0 --keep_invisible=1 --container=1
q "$work/grey.pgm" grey.jxl -d 0

# A two-frame animation from a GIF; the reader gives its first frame.
convert -delay 10 "$work/frame1.ppm" "$work/frame2.ppm" -loop 0 "$work/anim.gif"
q "$work/anim.gif" animated.jxl -d 0

# The metadata photo (colour profile, Exif, XMP in the container's boxes, the JPEG recompressed)
# and, re-encoded from pixels, a photo stored turned (Exif Orientation 6).
q ../metadata/photo.jpg photo.jxl
q ../orientation/o6.jpg o6.jxl

# What djxl makes of each still file (PAM where there is alpha); of the animation, its first
# frame is the lossless source picture.
for f in lossy lossless photo; do djxl "$f.jxl" "$f.ppm" >/dev/null 2>&1; done
for f in lossy_alpha lossless_alpha; do djxl "$f.jxl" "$f.pam" >/dev/null 2>&1; done
djxl grey.jxl grey.pgm >/dev/null 2>&1
cp "$work/frame1.ppm" animated_frame1.ppm
