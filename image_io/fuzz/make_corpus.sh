#!/bin/sh
# Seeds each reader target's corpus with the small reader fixtures of the tests: real files of
# every variant the readers know, for the fuzzer to mutate. Run from anywhere; rewrites corpus/.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../tests/image_io/data"
cd "$here"
# Only the seeds are rewritten: what scripts/fuzz_keep.sh kept in corpus/*/found/ stays.
find corpus -mindepth 2 -maxdepth 2 -type f -delete 2>/dev/null || true
seed() {  # seed FAMILY PATTERN...
  family=$1
  shift
  mkdir -p "corpus/$family"
  for pattern in "$@"; do
    for f in "$data"/$pattern; do
      [ -f "$f" ] && [ "$(wc -c < "$f")" -le 4096 ] && cp "$f" "corpus/$family/"
    done
  done
  return 0
}
seed jpeg '*.jpg' 'orientation/*.jpg'
seed png '*.png' 'orientation/*.png'
seed tiff '*.tif' '*.eps' 'orientation/*.tif'
seed gif '*.gif'
seed bmp '*.bmp'
seed other_readers '*.tga' '*.pcx' '*.pgm' '*.ppm' '*.pbm' '*.pam' '*.psd' '*.sgi' '*.iff' '*.lbm' '*.pict'
seed metafile '*.wmf' '*.emf'
seed raw 'raw/*.dng' 'raw/*.tif'
seed webp 'webp/*.webp' 'hostile/webp_*.webp'
seed heif 'heif/*.heic' 'heif/*.avif' 'hostile/heif_*'
seed jxl 'jxl/*.jxl' 'hostile/jxl_*.jxl'
# The all-readers target: one of each kind, so that detection sees every signature.
seed image_io rgb.jpg rgb8.png rgb_strips_lzw_be.tif preview.eps pal16.gif rle8.bmp tga_rgb24_rle.tga \
  pcx_rgb24.pcx plain.pgm rgb.ppm greya.pam psd_rgb_rle.psd sgi_rgb_rle.sgi iff_pal16.iff \
  pict_rgb32_pack2.pict shapes.wmf shapes.emf webp/lossy_alpha.webp
seed image_io heif/alpha.avif
python3 "$here/make_metafile_seeds.py"
python3 "$here/make_exif_seeds.py"
python3 "$here/make_raw_seeds.py"
"$here/make_icc_seeds.sh"
