#!/usr/bin/env python3
"""Writes the RAW target's seeds that the fixtures do not give: the openings of the RAW formats
with a signature of their own (CR3, RAF, ORF, RW2), for the fuzzer to grow into files."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "raw")


def tiff_like(magic, entries):
    out = bytearray(magic + struct.pack("<I", 8))
    out += struct.pack("<H", len(entries))
    for tag, kind, value in entries:
        out += struct.pack("<HHII", tag, kind, 1, value)
    out += struct.pack("<I", 0)
    return bytes(out + b"\0" * 64)


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "cr3_open.cr3": struct.pack(">I", 24) + b"ftypcrx " + b"\0\0\0\x01crx isom" +
                        struct.pack(">I", 8) + b"moov",
        "raf_open.raf": b"FUJIFILMCCD-RAW 0201FF383501" + b"\0" * 72,
        "orf_open.orf": tiff_like(b"IIRO", [(256, 4, 32), (257, 4, 24), (258, 3, 12)]),
        "rw2_open.rw2": tiff_like(b"IIU\0", [(2, 4, 32), (3, 4, 24), (10, 3, 12)]),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
