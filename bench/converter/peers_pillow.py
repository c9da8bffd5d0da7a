#!/usr/bin/env python3
"""The benchmark tasks done with Pillow, two worker processes (one per core).

usage: peers_pillow.py TASK SOURCE DEST     (TASK: t1 t2 t3 t4)
"""
import os
import sys
from multiprocessing import Pool

from PIL import Image


def job(args):
    task, src, dst = args
    with Image.open(src) as im:
        if task in ("t1", "t4"):
            im.save(dst, "PNG", compress_level=6)  # adaptive row filters, zlib level 6
        elif task == "t2":
            im.resize((im.width // 2, im.height // 2), Image.BILINEAR).save(
                dst, "JPEG", quality=90, subsampling="4:2:0")
        elif task == "t3":
            im.transpose(Image.ROTATE_270).convert("L").save(dst, "TIFF", compression="tiff_lzw")


def main():
    task, source, dest = sys.argv[1:4]
    ext = {"t1": ".png", "t2": ".jpg", "t3": ".tif", "t4": ".png"}[task]
    jobs = []
    for folder, _, names in os.walk(source):
        out = os.path.join(dest, os.path.relpath(folder, source))
        os.makedirs(out, exist_ok=True)
        for name in sorted(names):
            jobs.append((task, os.path.join(folder, name), os.path.join(out, os.path.splitext(name)[0] + ext)))
    with Pool(2) as pool:
        pool.map(job, jobs, chunksize=1)


if __name__ == "__main__":
    main()
