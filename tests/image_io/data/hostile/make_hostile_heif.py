#!/usr/bin/env python3
"""Writes the hostile fixtures of the HEIF reader into this folder.

Each is a small real file from the HEIF fixtures (../heif/, made by their own script) with its
boxes edited by hand: cut short, a box claiming more than the file holds, and an image size a
tiny file cannot hold.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def read(name):
    with open(os.path.join(HERE, "..", "heif", name), "rb") as f:
        return bytearray(f.read())


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def top_level_box(data, kind):
    at = 0
    while at + 8 <= len(data):
        size = struct.unpack(">I", data[at:at + 4])[0]
        if data[at + 4:at + 8] == kind:
            return at
        at += size
    raise ValueError(kind)


def main():
    heic = read("rgb.heic")
    avif = read("rgb.avif")

    # A real file cut in the middle of its coded picture.
    write("heif_truncated.heic", heic[: len(heic) - 200])

    # The meta box claims 2 GiB.
    data = bytearray(avif)
    meta = top_level_box(data, b"meta")
    data[meta:meta + 4] = struct.pack(">I", 0x7FFFFFF0)
    write("heif_box_length.avif", data)

    # The image's declared size (its ispe property) is 60000 x 60000, and 12000 x 12000 (under
    # the ceiling, above what the coded picture holds).
    for name, side in (("heif_huge.avif", 60000), ("heif_size_mismatch.avif", 12000)):
        data = bytearray(avif)
        ispe = data.index(b"ispe")
        data[ispe + 8:ispe + 16] = struct.pack(">II", side, side)
        write(name, data)


if __name__ == "__main__":
    main()
