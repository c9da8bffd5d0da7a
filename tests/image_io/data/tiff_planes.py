#!/usr/bin/env python3
"""TIFF surgery for the separate-plane fixtures; hand-written bytes, no imaging library.

    tiff_planes.py separate IN OUT       IN: uncompressed, interleaved samples in strips.
                                         OUT: the same samples, one uncompressed plane each.
    tiff_planes.py short IN OUT STRIP    the strip's byte count becomes half of it
    tiff_planes.py missing IN OUT STRIP  the strip's offset points at the end of the file

The writers put the directory after the pixels, so cutting the file itself would lose the
directory: the cuts change the strip tables instead.
"""
import struct
import sys

SHORT, LONG = 3, 4


def read_ifd(data):
    order = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack_from(order + "I", data, 4)[0]
    entries = {}
    for i in range(struct.unpack_from(order + "H", data, ifd)[0]):
        at = ifd + 2 + 12 * i
        tag, kind, n = struct.unpack_from(order + "HHI", data, at)
        entries[tag] = (kind, n, at + 8)
    return order, entries


def slot(data, order, entries, tag, index):
    kind, n, at = entries[tag]
    size = 2 if kind == SHORT else 4
    if n * size > 4:
        at = struct.unpack_from(order + "I", data, at)[0]
    return at + index * size, "H" if size == 2 else "I"


def values(data, order, entries, tag):
    kind, n, _ = entries[tag]
    out = []
    for i in range(n):
        at, fmt = slot(data, order, entries, tag, i)
        out.append(struct.unpack_from(order + fmt, data, at)[0])
    return out


def separate(data):
    order, entries = read_ifd(data)
    v = lambda tag: values(data, order, entries, tag)
    assert v(259) == [1] and v(284) == [1]
    width, height, spp, bits = v(256)[0], v(257)[0], v(277)[0], v(258)[0]
    pixels = b"".join(data[o:o + n] for o, n in zip(v(273), v(279)))
    size = bits // 8
    planes = [b"".join(pixels[(p * spp + s) * size:(p * spp + s + 1) * size]
                       for p in range(width * height)) for s in range(spp)]
    tags = [(256, LONG, [width]), (257, LONG, [height]), (258, SHORT, [bits] * spp),
            (259, SHORT, [1]), (262, SHORT, v(262)), (273, LONG, [0] * spp),
            (277, SHORT, [spp]), (278, LONG, [height]), (279, LONG, [len(p) for p in planes]),
            (284, SHORT, [2])]
    if 338 in entries:
        tags.append((338, SHORT, v(338)))
    ifd_bytes = 2 + 12 * len(tags) + 4
    extra_at = 8 + ifd_bytes
    arrays = [t for t in tags if len(t[2]) * (2 if t[1] == SHORT else 4) > 4]
    data_at = extra_at + sum(len(t[2]) * (2 if t[1] == SHORT else 4) for t in arrays)
    offsets = []
    for p in planes:
        offsets.append(data_at)
        data_at += len(p)
    tags[5] = (273, LONG, offsets)
    ifd, extra = struct.pack(order + "H", len(tags)), b""
    for tag, kind, vals in tags:
        packed = struct.pack(order + ("H" if kind == SHORT else "I") * len(vals), *vals)
        if len(packed) <= 4:
            ifd += struct.pack(order + "HHI", tag, kind, len(vals)) + packed.ljust(4, b"\0")
        else:
            ifd += struct.pack(order + "HHII", tag, kind, len(vals), extra_at + len(extra))
            extra += packed
    header = (b"II*\0" if order == "<" else b"MM\0*") + struct.pack(order + "I", 8)
    return header + ifd + b"\0\0\0\0" + extra + b"".join(planes)


def cut(data, strip, how):
    data = bytearray(data)
    order, entries = read_ifd(data)
    if how == "short":
        at, fmt = slot(data, order, entries, 279, strip)
        struct.pack_into(order + fmt, data, at, struct.unpack_from(order + fmt, data, at)[0] // 2)
    else:
        at, fmt = slot(data, order, entries, 273, strip)
        struct.pack_into(order + fmt, data, at, len(data))
    return bytes(data)


command, source, target = sys.argv[1:4]
with open(source, "rb") as f:
    data = f.read()
result = separate(data) if command == "separate" else cut(data, int(sys.argv[4]), command)
with open(target, "wb") as f:
    f.write(result)
