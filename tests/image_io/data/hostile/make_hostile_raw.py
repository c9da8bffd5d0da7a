#!/usr/bin/env python3
"""Writes the hostile fixtures of the camera RAW reader into this folder.

Each starts from a small Bayer DNG written with tifffile (Debian's python3-tifffile) and is then
broken by hand: cut short inside its samples, a lossless JPEG one declaring 12000 x 8000 in
2 KB, one declaring 40000 x 30000 (past the bitmap ceiling), and a lossless JPEG strip
far past the end.
"""
import io
import os
import struct

import numpy
import tifffile

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 32, 24


def dng(width=WIDTH, height=HEIGHT):
    out = io.BytesIO()
    cfa = (numpy.arange(width * height, dtype=numpy.uint16) % 4096).reshape(height, width)
    tags = [
        (271, "s", 0, "Pixmill", True),
        (272, "s", 0, "Hostile", True),
        (50706, "B", 4, (1, 4, 0, 0), True),
        (50717, "H", 1, 4095, True),
        (33421, "H", 2, (2, 2), True),
        (33422, "B", 4, (0, 1, 1, 2), True),
    ]
    tifffile.imwrite(out, cfa, photometric=32803, compression=None, subfiletype=0,
                     software=False, metadata=None, extratags=tags)
    return bytearray(out.getvalue())


def entries(data):
    """(tag, position of the value field) of each entry of the first directory."""
    ifd = struct.unpack_from("<I", data, 4)[0]
    count = struct.unpack_from("<H", data, ifd)[0]
    for i in range(count):
        at = ifd + 2 + 12 * i
        yield struct.unpack_from("<H", data, at)[0], at + 8


def set_long(data, tag, value):
    for t, at in entries(data):
        if t == tag:
            struct.pack_into("<HII", data, at - 6, 4, 1, value)
            return
    raise KeyError(tag)


def set_short(data, tag, value):
    for t, at in entries(data):
        if t == tag:
            struct.pack_into("<HIHH", data, at - 6, 3, 1, value, 0)
            return
    raise KeyError(tag)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    whole = dng()
    strip = next(struct.unpack_from("<I", whole, at)[0] for t, at in entries(whole) if t == 273)
    write("raw_truncated.dng", whole[: strip + 2 * WIDTH * HEIGHT // 3])

    for name, width, height in (("raw_huge_size.dng", 12000, 8000),
                                ("raw_past_ceiling.dng", 40000, 30000)):
        huge = dng()
        set_long(huge, 256, width)   # ImageWidth
        set_long(huge, 257, height)  # ImageLength
        set_long(huge, 278, height)  # RowsPerStrip
        set_short(huge, 259, 7)      # lossless JPEG, whose size no header bounds
        write(name, huge)

    # Uncompressed, LibRaw finds the samples missing itself; lossless JPEG it would read as
    # zeros.
    far = dng()
    set_long(far, 273, 0x7FFFFF00)  # StripOffsets
    set_short(far, 259, 7)
    write("raw_strip_offset.dng", far)


if __name__ == "__main__":
    main()
