#!/usr/bin/env python3
"""Seeds the Exif target's corpus with the Exif blocks of the orientation fixtures (as a JPEG
APP1 segment holds them, "Exif\\0\\0" first, and as a PNG eXIf chunk holds them, without) and
two hand-written blocks in both byte orders, and IPTC in a Photoshop resource block and in a PNG
raw profile. Rewrites the seeds of corpus/exif/; what the fuzzers found (found/) stays."""
import os
import pathlib
import struct

here = pathlib.Path(__file__).resolve().parent
data = here / ".." / ".." / "tests" / "image_io" / "data" / "orientation"
out = here / "corpus" / "exif"
out.mkdir(parents=True, exist_ok=True)
for old in out.iterdir():
    if old.is_file():
        old.unlink()


def jpeg_exif(path):
    b = path.read_bytes()
    i = 2
    while i + 4 <= len(b) and b[i] == 0xFF and b[i + 1] != 0xDA:
        length = struct.unpack(">H", b[i + 2:i + 4])[0]
        payload = b[i + 4:i + 2 + length]
        if b[i + 1] == 0xE1 and payload.startswith(b"Exif\0\0"):
            return payload
        i += 2 + length
    return None


def png_exif(path):
    b = path.read_bytes()
    i = 8
    while i + 8 <= len(b):
        length = struct.unpack(">I", b[i:i + 4])[0]
        if b[i + 4:i + 8] == b"eXIf":
            return b[i + 8:i + 8 + length]
        i += 12 + length
    return None


for f in sorted(data.glob("*.jpg")) + [data / ".." / "metadata" / "o6_thumb.jpg"]:
    block = jpeg_exif(f)
    if block:
        name = "thumbnail" if f.stem == "o6_thumb" else f.stem
        (out / (name + "_app1.bin")).write_bytes(block)
for f in sorted(data.glob("*.png")):
    block = png_exif(f)
    if block:
        (out / (f.stem + "_exif.bin")).write_bytes(block)


def block(order, orientation):
    """IFD0 with Orientation and a pointer to an Exif IFD holding one rational."""
    e = "<" if order == b"II" else ">"
    entry = lambda tag, typ, count, value: struct.pack(e + "HHI", tag, typ, count) + value
    short = lambda v: struct.pack(e + "H", v) + b"\0\0"
    ifd0_at, exif_at = 8, 8 + 2 + 2 * 12 + 4
    rational_at = exif_at + 2 + 12 + 4
    ifd0 = struct.pack(e + "H", 2) + entry(0x0112, 3, 1, short(orientation)) \
        + entry(0x8769, 4, 1, struct.pack(e + "I", exif_at)) + struct.pack(e + "I", 0)
    exif = struct.pack(e + "H", 1) + entry(0x829A, 5, 1, struct.pack(e + "I", rational_at)) \
        + struct.pack(e + "I", 0)
    head = order + struct.pack(e + "HI", 42, ifd0_at)
    return head + ifd0 + exif + struct.pack(e + "II", 1, 250)


(out / "hand_le_8.bin").write_bytes(block(b"II", 8))
(out / "hand_be_5.bin").write_bytes(b"Exif\0\0" + block(b"MM", 5))


# The IPTC paths: a Photoshop resource block and a PNG raw profile around it.
iptc = b"\x1c\x02\x50\x00\x0aAnn Author\x1c\x02\x78\x00\x09A caption"
resource = b"8BIM\x04\x04\0\0" + struct.pack(">I", len(iptc)) + iptc + b"\0" * (len(iptc) & 1)
(out / "iptc_app13.bin").write_bytes(b"Photoshop 3.0\0" + resource)
(out / "iptc_raw_profile.bin").write_bytes(
    b"\nIPTC profile\n%8d\n" % len(resource) + resource.hex().encode() + b"\n")
