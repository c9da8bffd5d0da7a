#!/bin/sh
# Writes the seed inputs: a first byte of 1 makes the fuzzer read the rest as script file bytes.
set -eu
cd "$(dirname "$0")"
mkdir -p corpus
i=0
for s in \
  'FILTER_CONTRAST(1.5, 300);\r\nFILTER_ROTATE(1);\r\n' \
  'FILTER_RESIZE(9,4);FILTER_GRAYSCALE();FILTER_CROP(1,1,5,3);' \
  'FILTER_FILLRECT(0,0,3,3,256,-1,128);FILTER_FLIP_RGB();FILTER_MIRROR();FILTER_FLIP();' \
  'FILTER_INTENSITY(20, 128, 1);FILTER_LIGHTNESS(-20);FILTER_COLORIZE(120, 50);' \
  'FILTER_ROTATE(2);FILTER_ROTATE(3);FILTER_CROP(-2,-2,9,9);FILTER_RESIZE(3,12);' \
  'FILTER_FIT(9, 4);FILTER_SHARPEN(150, 1.5);FILTER_SCALE(250);FILTER_SHARPEN(500, 100);'
do
  i=$((i + 1))
  printf "\\001$s" > "corpus/seed$i.fil"
done
