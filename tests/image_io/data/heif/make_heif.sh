#!/usr/bin/env bash
# Re-creates the HEIC and AVIF fixtures with Debian's libheif-examples (heif-enc, heif-convert)
# and libavif-bin (avifenc), and the reference pixels the reader must reproduce: each file
# decoded by heif-convert (which applies the file's rotation, mirroring and crop) into a PAM
# beside it. The source pictures are written by python3 as netpbm files and turned into PNG by
# netpbm. The tests need none of this.
set -euo pipefail
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pictures (../netpbm_pictures.py): smooth areas and edges; wide and asymmetric, so that a
# wrong turn or mirror shows.
python3 - "$work" <<'PY'
import sys
sys.path.insert(0, "..")
from netpbm_pictures import pam, ppm, picture, with_alpha
work = sys.argv[1]

rgb = picture(6, 4)
ppm(f"{work}/rgb.ppm", 40, 24, rgb)
pam(f"{work}/rgba.pam", 40, 24, with_alpha(rgb, 6))
ppm(f"{work}/rgb16.ppm", 40, 24, rgb, 65535)
PY

pnmtopng "$work/rgb.ppm" >"$work/rgb.png"
pamtopng "$work/rgba.pam" >"$work/rgba.png"
pnmtopng "$work/rgb16.ppm" >"$work/rgb16.png"

heif-enc -q 80 "$work/rgb.png" -o rgb.heic >/dev/null
heif-enc -q 80 "$work/rgba.png" -o alpha.heic >/dev/null
heif-enc -q 80 -b 10 "$work/rgb16.png" -o deep10.heic >/dev/null
avifenc -s 8 --min 10 --max 20 "$work/rgb.png" rgb.avif >/dev/null
avifenc -s 8 --min 10 --max 20 "$work/rgba.png" alpha.avif >/dev/null
avifenc -s 8 --min 10 --max 20 -d 12 "$work/rgb16.png" deep12.avif >/dev/null
avifenc -s 8 -l "$work/rgb.png" lossless.avif >/dev/null
# Stored turned a quarter anti-clockwise, mirrored left to right and cropped to 30 x 20 at 4, 2:
# seen upright as 20 x 30.
avifenc -s 8 --min 10 --max 20 --crop 4,2,30,20 --irot 1 --imir 1 "$work/rgb.png" \
  transformed.avif >/dev/null

# The metadata photo's colour profile, Exif and XMP; a picture with Exif Orientation 6, which
# avifenc also writes as a quarter turn in the file's transformations.
exiftool -q -b -icc_profile ../metadata/photo.jpg >"$work/photo.icc"
exiftool -q -b -xmp ../metadata/photo.jpg >"$work/photo.xmp"
exiftool -q -b -exif ../metadata/photo.jpg >"$work/photo.exif"
avifenc -s 8 --icc "$work/photo.icc" --xmp "$work/photo.xmp" --exif "$work/photo.exif" \
  "$work/rgb.png" photo.avif >/dev/null
heif-enc -q 80 ../metadata/photo.jpg -o photo.heic >/dev/null
exiftool -q -b -exif ../orientation/o6.jpg >"$work/o6.exif"
avifenc -s 8 --exif "$work/o6.exif" "$work/rgb.png" o6.avif >/dev/null

for f in rgb.heic alpha.heic deep10.heic rgb.avif alpha.avif deep12.avif lossless.avif o6.avif \
  transformed.avif; do
  heif-convert --quiet "$f" "$work/out.png" >/dev/null
  # The deep pictures come out at 16 bits; netpbm brings them to 8.
  pngtopam -alphapam "$work/out.png" | pamdepth 255 >"${f%.*}_${f##*.}.pam"
done
