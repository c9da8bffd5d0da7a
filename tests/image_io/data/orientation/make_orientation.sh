#!/usr/bin/env bash
# Re-creates the orientation fixtures: one upright picture of 3 x 2 flat colour blocks (16 x 16
# pixels each, so that JPEG blocks never mix two colours) stored turned or mirrored, with the
# Exif or TIFF Orientation that turns it back. Needs python3, ImageMagick 6 and exiftool
# (libimage-exiftool-perl); the tests need none of them.
set -euo pipefail
cd "$(dirname "$0")"

python3 - <<'PY'
colours = [(220, 30, 30), (30, 200, 40), (40, 40, 220),
           (230, 220, 40), (200, 40, 200), (40, 210, 210)]
w, h, block = 48, 32, 16
pixels = bytearray()
for y in range(h):
    for x in range(w):
        pixels += bytes(colours[(y // block) * 3 + x // block])
with open("upright.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (w, h) + pixels)
PY
convert upright.ppm -strip upright.png

# What each orientation's stored pixels are: the upright picture put through the inverse turn.
stored=("" "" "-flop" "-rotate 180" "-flip" "-transpose" "-rotate 270" "-transverse" "-rotate 90")
jpeg() { convert upright.ppm ${stored[$1]} -strip -quality 95 -sampling-factor 1x1 "$2"; }
for n in 1 2 3 4 5 6 7 8; do
  jpeg "$n" "o$n.jpg"
  exiftool -q -overwrite_original -n -Orientation="$n" "o$n.jpg"
done
convert upright.ppm ${stored[6]} -strip -compress LZW o6.tif
exiftool -q -overwrite_original -n -Orientation=6 o6.tif
convert upright.ppm ${stored[6]} -strip o6.png
exiftool -q -overwrite_original -n -Orientation=6 o6.png

# Broken Exif blocks: each file must still convert, as stored, with a warning.
python3 - <<'PY'
import struct, zlib

def app1(payload):
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload

plain = open("o6.jpg", "rb").read()
# Drop o6.jpg's own APP1 and put a broken one right after SOI.
i, segments = 2, []
while plain[i:i + 2] != b"\xff\xda":
    length = struct.unpack(">H", plain[i + 2:i + 4])[0]
    if plain[i + 1] != 0xE1:
        segments.append(plain[i:i + 2 + length])
    i += 2 + length
body = b"".join(segments) + plain[i:]
# A TIFF header whose first directory lies far past the block's end.
open("bad_exif.jpg", "wb").write(
    b"\xff\xd8" + app1(b"Exif\0\0" + b"MM\0\x2a\x7f\xff\xff\xf0" + b"\0" * 16) + body[2:])
# A directory claiming more entries than the block holds.
open("bad_exif_count.jpg", "wb").write(
    b"\xff\xd8" + app1(b"Exif\0\0" + b"II\x2a\0\x08\0\0\0" + b"\xff\xff" + b"\x12\x01") + body[2:])

# A PNG eXIf chunk with no valid byte-order mark.
png = open("o6.png", "rb").read()
def chunks(data):
    i = 8
    while i < len(data):
        length = struct.unpack(">I", data[i:i + 4])[0]
        yield data[i:i + 12 + length]
        i += 12 + length
def chunk(name, payload):
    return struct.pack(">I", len(payload)) + name + payload + struct.pack(">I", zlib.crc32(name + payload))
out = png[:8]
for c in chunks(png):
    if c[4:8] == b"eXIf":
        c = chunk(b"eXIf", b"XX\0\x2a\0\0\0\x08" + b"\0" * 8)
    out += c
open("bad_exif.png", "wb").write(out)
PY
rm -f upright.ppm
