#!/usr/bin/env python3
"""Writes the hostile fixtures of the WebP reader into this folder.

Each file is a few hundred bytes whose container or bitstream declares far more than the file
holds. The containers are written by hand; the one real bitstream is taken from the WebP
fixtures (../webp/, made by their own script).
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def chunk(kind, body, length=None):
    pad = b"\0" if len(body) % 2 else b""
    return kind + struct.pack("<I", len(body) if length is None else length) + body + pad


def riff(*chunks):
    body = b"WEBP" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def u24(v):
    return struct.pack("<I", v)[:3]


def main():
    with open(os.path.join(HERE, "..", "webp", "lossy.webp"), "rb") as f:
        lossy = f.read()
    with open(os.path.join(HERE, "..", "webp", "lossless.webp"), "rb") as f:
        lossless = f.read()
    vp8l = lossless[20:20 + struct.unpack("<I", lossless[16:20])[0]]  # the 32 x 24 bitstream

    # A real file cut in the middle of its image data.
    write("webp_truncated.webp", lossy[: len(lossy) // 2])

    # The image chunk claims 2 GiB inside a container whose own size is right.
    write("webp_chunk_length.webp", riff(chunk(b"VP8L", vp8l, 0x7FFFFFF0)))

    # An animation on a canvas of 60000 x 60000 pixels (libwebp allows up to 2^32 in all)
    # whose one frame is 32 x 24.
    vp8x = chunk(b"VP8X", bytes([0x02, 0, 0, 0]) + u24(59999) + u24(59999))
    anim = chunk(b"ANIM", b"\0\0\0\0" + b"\0\0")
    anmf = chunk(b"ANMF", u24(0) + u24(0) + u24(31) + u24(23) + u24(100) + b"\0" + chunk(b"VP8L", vp8l))
    write("webp_huge_canvas.webp", riff(vp8x, anim, anmf))

    # A lossless bitstream declaring 16384 x 16384 pixels, followed by 16 zero bytes.
    header = 0x2F.to_bytes(1, "little") + struct.pack("<I", 0x3FFF | (0x3FFF << 14))
    write("webp_lossless_huge.webp", riff(chunk(b"VP8L", header + b"\0" * 16)))

    # A lossy key frame declaring 16383 x 16383 pixels with 10 bytes of first partition and 20
    # of coefficients.
    first_partition = 10
    tag = 0 | (0 << 1) | (1 << 4) | (first_partition << 5)  # key frame, version 0, shown
    frame = u24(tag) + b"\x9d\x01\x2a" + struct.pack("<HH", 0x3FFF, 0x3FFF)
    frame += b"\0" * first_partition + b"\0" * 20
    write("webp_lossy_huge.webp", riff(chunk(b"VP8 ", frame)))


if __name__ == "__main__":
    main()
