#!/usr/bin/env bash
# Re-creates the metadata fixtures: tiny photos (8 x 6) carrying a colour profile, camera Exif
# fields, GPS, XMP and IPTC, and the edge cases around them. Needs a C compiler with Little CMS
# (liblcms2-dev), python3, ImageMagick 6 and exiftool; the tests need none of them.
set -euo pipefail
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O1 -o "$work/make_profiles" make_profiles.c -llcms2
"$work/make_profiles"

tags=(-Make="Pixmill Cameras" -Model="Test Body 1" -DateTimeOriginal="2021:06:15 10:20:30"
      -GPSLatitude=48.8584 -GPSLatitudeRef=N -GPSLongitude=2.2945 -GPSLongitudeRef=E
      -XMP-dc:Creator="Ann Author" -IPTC:By-line="Ann Author" -IPTC:Caption-Abstract="A test caption")

convert -size 8x6 gradient:red-blue -strip "$work/plain.ppm"
for ext in jpg png tif; do
  convert "$work/plain.ppm" -profile wide_rgb.icc "photo.$ext"
  exiftool -q -q -overwrite_original "${tags[@]}" "photo.$ext"
done

# A profile too large for one JPEG marker.
convert "$work/plain.ppm" -profile big_rgb.icc big_profile.jpg

# Stored a quarter turn counter-clockwise, with an Exif thumbnail.
convert -size 6x8 gradient:red-blue -strip "$work/turned.jpg"
convert -size 16x12 xc:gray "$work/thumb.jpg"
cp "$work/turned.jpg" o6_thumb.jpg
exiftool -q -q -overwrite_original -n -Orientation=6 -Make="Pixmill Cameras" \
  -ExifIFD:ExifImageWidth=6 -ExifIFD:ExifImageHeight=8 "-ThumbnailImage<=$work/thumb.jpg" o6_thumb.jpg

# The photo with its Exif block's first directory pointing outside the block.
python3 - <<'PY'
data = bytearray(open("photo.jpg", "rb").read())
at = data.index(b"Exif\0\0") + 6
ifd = at + 4  # after the byte order and the 42
data[ifd:ifd + 4] = b"\xff\xff\xff\xf0"
open("bad_exif.jpg", "wb").write(bytes(data))
PY

# The photo with its colour profile's bytes after the size field overwritten: no profile at all.
python3 - <<'PY'
data = bytearray(open("photo.jpg", "rb").read())
at = data.index(b"ICC_PROFILE\0")
length = int.from_bytes(data[at - 2:at], "big")  # the APP2 marker's length, itself included
start, end = at + 14 + 4, at - 2 + length
data[start:end] = bytes((i * 37 + 11) & 0xFF for i in range(end - start))
open("bad_profile.jpg", "wb").write(bytes(data))
PY
