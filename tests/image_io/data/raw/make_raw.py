#!/usr/bin/env python3
"""Writes the camera RAW fixtures of the RAW reader tests into this folder.

Tiny DNG files written with tifffile (Debian's python3-tifffile): a Bayer (CFA) mosaic, the same
mosaic stored turned (Orientation 6), a LinearRaw one with three samples per pixel, and a plain
16-bit RGB TIFF carrying a camera's Make and Model that must stay a TIFF. The scene has four
coloured quadrants, so that a turn or a swapped channel shows.
"""
import os

import numpy
import tifffile

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 32, 24  # LibRaw takes nothing smaller than 22 pixels a side
WHITE = 4095


def scene():
    """Linear camera RGB, HEIGHT x WIDTH x 3, 12-bit values."""
    rgb = numpy.zeros((HEIGHT, WIDTH, 3), numpy.uint16)
    half_y, half_x = HEIGHT // 2, WIDTH // 2
    rgb[:half_y, :half_x] = (3000, 600, 400)     # red, top left
    rgb[:half_y, half_x:] = (500, 2800, 500)     # green, top right
    rgb[half_y:, :half_x] = (400, 700, 3200)     # blue, bottom left
    rgb[half_y:, half_x:] = (2600, 2600, 2600)   # grey, bottom right
    return rgb


def mosaic(rgb):
    """An RGGB Bayer mosaic of the scene."""
    cfa = numpy.empty(rgb.shape[:2], numpy.uint16)
    cfa[0::2, 0::2] = rgb[0::2, 0::2, 0]
    cfa[0::2, 1::2] = rgb[0::2, 1::2, 1]
    cfa[1::2, 0::2] = rgb[1::2, 0::2, 1]
    cfa[1::2, 1::2] = rgb[1::2, 1::2, 2]
    return cfa


def dng_tags(samples, orientation=1):
    # An identity-like camera matrix (XYZ to camera) for daylight, neutral white balance.
    xyz_to_camera = [(3240, 1000), (-1537, 1000), (-499, 1000),
                     (-969, 1000), (1876, 1000), (42, 1000),
                     (56, 1000), (-204, 1000), (1057, 1000)]
    tags = [
        (271, "s", 0, "Pixmill", True),                       # Make
        (272, "s", 0, "Test Camera", True),                    # Model
        (306, "s", 0, "2024:05:06 07:08:09", True),            # DateTime
        (315, "s", 0, "Fixture Maker", True),                  # Artist
        (274, "H", 1, orientation, True),                      # Orientation
        (50706, "B", 4, (1, 4, 0, 0), True),                   # DNGVersion
        (50707, "B", 4, (1, 1, 0, 0), True),                   # DNGBackwardVersion
        (50708, "s", 0, "Pixmill Test Camera", True),          # UniqueCameraModel
        (50714, "H", samples, (0,) * samples, True),           # BlackLevel
        (50717, "H", samples, (WHITE,) * samples, True),       # WhiteLevel
        (50721, "2i", 9, tuple(v for pair in xyz_to_camera for v in pair), True),  # ColorMatrix1
        (50728, "2I", 3, (1, 1, 1, 1, 1, 1), True),            # AsShotNeutral
        (50778, "H", 1, 21, True),                             # CalibrationIlluminant1: D65
    ]
    return tags


def write_cfa(name, cfa, orientation):
    extra = dng_tags(1, orientation) + [
        (33421, "H", 2, (2, 2), True),        # CFARepeatPatternDim
        (33422, "B", 4, (0, 1, 1, 2), True),  # CFAPattern: R G / G B
    ]
    tifffile.imwrite(os.path.join(HERE, name), cfa, photometric=32803, compression=None,
                     subfiletype=0, software=False, metadata=None, extratags=extra)


def main():
    rgb = scene()
    cfa = mosaic(rgb)
    write_cfa("cfa.dng", cfa, 1)
    # The same picture stored turned: Orientation 6 means turn 90 degrees clockwise to view,
    # so the stored rows are the upright picture turned counter-clockwise.
    write_cfa("cfa_o6.dng", mosaic(numpy.ascontiguousarray(numpy.rot90(rgb, 1))), 6)
    tifffile.imwrite(os.path.join(HERE, "linear.dng"), rgb, photometric=34892, compression=None,
                     planarconfig="contig", subfiletype=0, software=False, metadata=None,
                     extratags=dng_tags(3))
    # A plain RGB photo from the same "camera": a TIFF, not a RAW file.
    tifffile.imwrite(os.path.join(HERE, "camera_rgb.tif"), (rgb * 16).astype(numpy.uint16),
                     photometric="rgb", compression=None, software=False, metadata=None,
                     extratags=[(271, "s", 0, "NIKON CORPORATION", True),
                                (272, "s", 0, "NIKON D850", True)])


if __name__ == "__main__":
    main()
