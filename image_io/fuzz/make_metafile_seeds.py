#!/usr/bin/env python3
"""Writes extra seeds for the metafile fuzz target into corpus/metafile: one record of each
kind the player knows, in small pictures, so that the fuzzer starts inside every record's code.
The record writers are the fixture script's (tests/image_io/data/make_metafiles.py)."""
import os
import struct
import sys

sys.dont_write_bytecode = True

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'image_io', 'data'))
from make_metafiles import (colorref_words, dib_2x2, emf_file, emr, placeable_wmf,  # noqa: E402
                            points32, wmf_record)

BOUNDS = struct.pack('<iiii', 0, 0, 63, 47)


def emf(records):
    return emf_file(records, BOUNDS, frame=(1693, 1270), handles=4)


def wmf(records):
    return placeable_wmf(records, objects=4, right=640, bottom=480, inch=960)


def poly16(type_, points):
    return emr(type_, BOUNDS + struct.pack('<I', len(points)) +
               b''.join(struct.pack('<hh', x, y) for x, y in points))


def polypoly(type_, groups, sixteen):
    counts = b''.join(struct.pack('<I', len(g)) for g in groups)
    fmt = '<hh' if sixteen else '<ii'
    pts = b''.join(struct.pack(fmt, x, y) for g in groups for x, y in g)
    payload = BOUNDS + struct.pack('<II', len(groups), sum(len(g) for g in groups)) + counts + pts
    return emr(type_, payload + b'\0' * (-len(payload) % 4))


def emf_shapes():
    tri = [(5, 5), (40, 10), (20, 40)]
    box = struct.pack('<iiii', 4, 4, 50, 40)
    arc = box + struct.pack('<iiii', 50, 20, 4, 20)
    return emf([
        emr(39, struct.pack('<IIII', 1, 0, 0x00FF00, 0)),
        emr(37, struct.pack('<I', 1)),
        emr(38, struct.pack('<IIiiI', 2, 2, 3, 0, 0xFF0000)),         # dashed pen
        emr(37, struct.pack('<I', 2)),
        poly16(86, tri), poly16(87, tri), poly16(85, tri + [(60, 30)]),
        poly16(89, tri), poly16(88, tri[:3]),
        emr(3, BOUNDS + struct.pack('<I', 3) + points32(tri)),
        emr(2, BOUNDS + struct.pack('<I', 4) + points32(tri + [(60, 30)])),
        emr(6, BOUNDS + struct.pack('<I', 3) + points32(tri)),
        emr(5, BOUNDS + struct.pack('<I', 3) + points32(tri)),
        polypoly(8, [tri, [(30, 30), (60, 30), (45, 45)]], False),
        polypoly(7, [tri, tri], False),
        polypoly(91, [tri, tri], True),
        polypoly(90, [tri, tri], True),
        emr(44, box + struct.pack('<ii', 10, 8)),
        emr(57, struct.pack('<I', 2)),
        emr(45, arc), emr(46, arc), emr(47, arc), emr(55, arc),
        emr(15, struct.pack('<iiI', 3, 3, 0x0000FF)),
        emr(19, struct.pack('<I', 2)), emr(18, struct.pack('<I', 1)),
        emr(25, struct.pack('<I', 0x808080)), emr(21, struct.pack('<I', 4)),
    ])


def emf_transforms_and_clips():
    xform = struct.pack('<ffffff', 0.5, 0.2, -0.2, 0.5, 10, 5)
    return emf([
        emr(10, struct.pack('<ii', 0, 0)), emr(12, struct.pack('<ii', 0, 0)),
        emr(31, struct.pack('<iiii', 2, 1, 2, 1)), emr(32, struct.pack('<iiii', 1, 1, 1, 1)),
        emr(36, xform + struct.pack('<I', 2)),
        emr(30, struct.pack('<iiii', 2, 2, 60, 44)),
        emr(29, struct.pack('<iiii', 20, 20, 30, 30)),
        emr(33),
        emr(59), emr(27, struct.pack('<ii', 5, 5)), emr(54, struct.pack('<ii', 50, 5)),
        emr(54, struct.pack('<ii', 25, 40)), emr(61), emr(60),
        emr(67, struct.pack('<I', 1)),
        emr(59), emr(27, struct.pack('<ii', 0, 0)), emr(54, struct.pack('<ii', 60, 40)), emr(60),
        emr(64, BOUNDS),
        emr(59), emr(54, struct.pack('<ii', 10, 40)), emr(68),
        emr(59), emr(27, struct.pack('<ii', 3, 3)), emr(54, struct.pack('<ii', 40, 3)), emr(60),
        emr(63, BOUNDS),
        emr(75, struct.pack('<II', 0, 5)),                              # ExtSelectClipRgn(NULL, COPY)
        emr(34, struct.pack('<i', -1)),
        emr(35, struct.pack('<ffffff', 1, 0, 0, 1, 0, 0)),
        emr(43, struct.pack('<iiii', 1, 1, 62, 46)),
    ])


def emf_bitmaps():
    info, bits = dib_2x2()
    mono_info = struct.pack('<IiiHHIIiiII', 40, 8, 8, 1, 1, 0, 32, 0, 0, 2, 0) + \
        struct.pack('<II', 0x000000, 0xFFFFFF)
    mono_bits = b''.join(struct.pack('<I', 0xAA if y % 2 else 0x55) for y in range(8))

    def brush(type_, index, bmi, data):
        offset = 8 + 16 + 16
        return emr(type_, struct.pack('<IIIIII', index, 0, offset, len(bmi), offset + len(bmi),
                                      len(data)) + bmi + data)

    def blt(type_, stretch):
        fixed = BOUNDS + struct.pack('<iiiiI', 2, 2, 30, 20, 0x00CC0020) + \
            struct.pack('<iiffffffI', 0, 0, 1, 0, 0, 1, 0, 0, 0) + struct.pack('<I', 0)
        offset = 8 + len(fixed) + 16 + (8 if stretch else 0)
        tail = struct.pack('<IIII', offset, len(info), offset + len(info), len(bits))
        if stretch:
            tail += struct.pack('<ii', 2, 2)
        return emr(type_, fixed + tail + info + bits)

    ext_pen = struct.pack('<IIIIIIIIII', 3, 0, 0, 0, 0, 0x00010300, 4, 0, 0x0000FF, 0)
    return emf([
        brush(94, 1, info, bits), emr(37, struct.pack('<I', 1)),
        emr(43, struct.pack('<iiii', 0, 0, 30, 30)),
        brush(93, 2, mono_info, mono_bits), emr(37, struct.pack('<I', 2)),
        emr(42, struct.pack('<iiii', 20, 10, 60, 45)),
        emr(95, ext_pen), emr(37, struct.pack('<I', 3)),
        emr(4, BOUNDS + struct.pack('<I', 2) + points32([(0, 0), (63, 47)])),
        blt(76, False), blt(77, True),
        emr(40, struct.pack('<I', 1)), emr(49, struct.pack('<IHH', 4, 0x300, 1) + b'\0\0\0\0'),
    ])


def wmf_shapes():
    info, bits = dib_2x2()
    blt = (0x00CC, 0x0020)
    return wmf([
        wmf_record(0x020C, 480, 640),
        wmf_record(0x02FA, 1, 2, 0, *colorref_words(0xFF0000)),
        wmf_record(0x02FC, 0, *colorref_words(0x00FF00), 0),
        wmf_record(0x012D, 0), wmf_record(0x012D, 1),
        wmf_record(0x0324, 3, 10, 10, 300, 50, 100, 400),
        wmf_record(0x0538, 2, 3, 3, 10, 10, 300, 50, 100, 400, 400, 10, 600, 200, 500, 400),
        wmf_record(0x061C, 60, 80, 400, 500, 100, 100),
        wmf_record(0x0817, 200, 600, 200, 100, 400, 500, 100, 100),
        wmf_record(0x081A, 200, 600, 200, 100, 400, 500, 100, 100),
        wmf_record(0x0830, 200, 600, 200, 100, 400, 500, 100, 100),
        wmf_record(0x041F, *colorref_words(0x0000FF), 20, 20),
        wmf_record(0x0214, 5, 5), wmf_record(0x0213, 400, 600),
        wmf_record(0x0416, 450, 620, 20, 20), wmf_record(0x0415, 200, 200, 100, 100),
        wmf_record(0x061D, *blt[::-1], 100, 100, 50, 50),
        wmf_record(0x001E), wmf_record(0x020B, 10, 10), wmf_record(0x0127, 0xFFFF),
        wmf_record(0x0142, 0, 0, tail=info + bits), wmf_record(0x012D, 2),
        wmf_record(0x041B, 300, 300, 10, 10),
        wmf_record(0x0940, *blt[::-1], 0, 0, 2, 2, 50, 50, tail=info + bits),
        wmf_record(0x0B41, *blt[::-1], 2, 2, 0, 0, 80, 80, 300, 300, tail=info + bits),
        wmf_record(0x0106, 2), wmf_record(0x0102, 1), wmf_record(0x0201, *colorref_words(0x101010)),
        wmf_record(0x0103, 8), wmf_record(0x020E, 240, 320), wmf_record(0x020D, 0, 0),
        wmf_record(0x0211, 1, 1), wmf_record(0x020F, 1, 1), wmf_record(0x0410, 1, 1, 1, 1),
        wmf_record(0x0412, 1, 1, 1, 1), wmf_record(0x0418, 400, 600, 300, 300),
        wmf_record(0x01F0, 0), wmf_record(0x0325, 2, 0, 0, 640, 480),
    ])


if __name__ == '__main__':
    out = os.path.join(HERE, 'corpus', 'metafile')
    os.makedirs(out, exist_ok=True)
    for name, data in [('seed_emf_shapes.emf', emf_shapes()),
                       ('seed_emf_clips.emf', emf_transforms_and_clips()),
                       ('seed_emf_bitmaps.emf', emf_bitmaps()),
                       ('seed_wmf_shapes.wmf', wmf_shapes())]:
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)
