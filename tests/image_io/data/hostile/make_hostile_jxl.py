#!/usr/bin/env python3
"""Writes the hostile fixtures of the JPEG XL reader into this folder.

Each file is a few hundred bytes whose container or codestream declares far more than the file
holds. The containers and the one header are written by hand; the real codestreams are taken
from the JPEG XL fixtures (../jxl/, made by their own script).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def read(name):
    with open(os.path.join(HERE, "..", "jxl", name), "rb") as f:
        return f.read()


def box(kind, body, length=None):
    return struct.pack(">I", 8 + len(body) if length is None else length) + kind + body


SIGNATURE = box(b"JXL ", b"\r\n\x87\n")
FTYP = box(b"ftyp", b"jxl " + b"\0\0\0\0" + b"jxl ")


class Bits:
    """Fields packed least significant bit first, as the codestream stores them."""

    def __init__(self):
        self.value = 0
        self.count = 0

    def put(self, value, width):
        self.value |= value << self.count
        self.count += width

    def bytes(self):
        return self.value.to_bytes((self.count + 7) // 8, "little")


def huge_header():
    """A codestream signature and size header of 2^30 x 2^30 pixels, default metadata."""
    b = Bits()
    b.put(0, 1)  # not a small size
    b.put(3, 2)  # height: the 30-bit form
    b.put((1 << 30) - 1, 30)
    b.put(0, 3)  # no aspect ratio: the width follows
    b.put(3, 2)
    b.put((1 << 30) - 1, 30)
    b.put(1, 1)  # all metadata default: 8-bit sRGB
    return b"\xff\x0a" + b.bytes()


def main():
    lossy = read("lossy.jxl")
    lossless = read("lossless.jxl")

    # A real codestream cut in the middle of its image data.
    write("jxl_truncated.jxl", lossy[: len(lossy) // 2])

    # An Exif box claiming 2 GiB ahead of a complete codestream.
    exif = box(b"Exif", b"\0\0\0\0" + b"MM\0*\0\0\0\x08\0\0", 0x7FFFFFF0)
    write("jxl_box_length.jxl", SIGNATURE + FTYP + exif + box(b"jxlc", lossless))

    # 2^30 x 2^30 pixels declared in a file of a few dozen bytes.
    write("jxl_huge_size.jxl", huge_header() + b"\0" * 32)


if __name__ == "__main__":
    main()
