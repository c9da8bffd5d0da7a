#!/usr/bin/env bash
# Measures how the converter's --quality should map onto each lossy codec's own scale: the mean
# SSIM (luma, 8 x 8 windows) of the photo-like workload after JPEG at each quality (cjpeg: 4:2:0,
# optimised tables, as the JPEG writer) and after the codec at each of its settings (at the
# writer's speed), then for every JPEG quality the codec setting of equal SSIM, interpolated
# between the two measured neighbours, with the sizes.
#
#   bench/converter/quality_mapping.sh [FORMAT...]    FORMAT: webp (default), avif, heic, jxl
#
# BENCH_DIR as run_bench.sh. SIZE sets the workload's picture size (default 1024x768), COUNT
# their number (default 8), METHOD cwebp's method (default 2, the writer's). Needs cjpeg and the
# format's tools: cwebp/dwebp, heif-enc/heif-convert, cjxl/djxl.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HERE="$ROOT/bench/converter"
SIZE=${SIZE:-1024x768}
WORK=${BENCH_DIR:-$ROOT/build/bench-converter}/quality_$SIZE
formats=("$@")
((${#formats[@]})) || formats=(webp)
for f in "${formats[@]}"; do
    [[ $f =~ ^(webp|avif|heic|jxl)$ ]] || { echo "usage: $0 [webp|avif|heic|jxl ...]" >&2; exit 2; }
done

mkdir -p "$WORK"
c++ -O2 -std=c++20 "$HERE/ssim.cpp" -o "$WORK/ssim"
c++ -O2 -std=c++20 "$HERE/make_workload.cpp" -o "$WORK/make_workload" -ljpeg -lpng
[[ -f "$WORK/src.done" ]] || {
    "$WORK/make_workload" png "${SIZE%x*}" "${SIZE#*x}" "${COUNT:-8}" "$WORK/src" && touch "$WORK/src.done"
}
for f in "$WORK"/src/*.png; do pngtopam "$f" >"${f%.png}.ppm"; done

# One picture through one codec at one setting: leaves out.bin (the file) and out.ppm.
encode() {  # kind setting source.ppm
    local kind=$1 v=$2 src=$3 png=${3%.ppm}.png
    case $kind in
    jpeg)
        cjpeg -quality "$v" -optimize "$src" >"$WORK/out.bin"
        djpeg -ppm "$WORK/out.bin" >"$WORK/out.ppm" ;;
    webp)
        cwebp -quiet -q "$v" -m "${METHOD:-2}" "$src" -o "$WORK/out.bin"
        dwebp -quiet "$WORK/out.bin" -ppm -o "$WORK/out.ppm" ;;
    avif)
        heif-enc -A -q "$v" -p speed=8 -p threads=1 "$png" -o "$WORK/out.avif" >/dev/null
        heif-convert --quiet "$WORK/out.avif" "$WORK/out.png" >/dev/null
        mv "$WORK/out.avif" "$WORK/out.bin"; pngtopam "$WORK/out.png" >"$WORK/out.ppm" ;;
    heic)
        heif-enc -q "$v" -p preset=fast "$png" -o "$WORK/out.heic" >/dev/null 2>&1
        heif-convert --quiet "$WORK/out.heic" "$WORK/out.png" >/dev/null
        mv "$WORK/out.heic" "$WORK/out.bin"; pngtopam "$WORK/out.png" >"$WORK/out.ppm" ;;
    jxl)
        cjxl "$src" "$WORK/out.bin" -d "$v" -e 5 --num_threads=1 >/dev/null 2>&1
        djxl "$WORK/out.bin" "$WORK/out.ppm" --num_threads=1 >/dev/null 2>&1 ;;
    esac
}

measure() {  # kind setting -> "ssim bytes" averaged over the workload
    local kind=$1 v=$2 sum=0 bytes=0 n=0
    for src in "$WORK"/src/*.ppm; do
        encode "$kind" "$v" "$src"
        bytes=$((bytes + $(stat -c %s "$WORK/out.bin")))
        sum=$(awk -v s="$sum" -v v="$("$WORK/ssim" "$src" "$WORK/out.ppm")" 'BEGIN {print s + v}')
        n=$((n + 1))
    done
    awk -v s="$sum" -v b="$bytes" -v n="$n" 'BEGIN {printf "%.5f %d\n", s / n, b / n}'
}

# Each codec's settings, ordered so that SSIM rises down the list (JPEG XL's distance falls).
settings() {
    case $1 in
    webp) seq 0 5 100 ;;
    avif | heic) seq 0 10 100 ;;
    jxl) printf '%s\n' 12 9 7 5.5 4.5 3.5 3 2.5 2 1.6 1.3 1 0.8 0.6 0.4 0.25 0.1 ;;
    esac
}

for codec in "${formats[@]}"; do
    table=$(for v in $(settings "$codec"); do echo "$v $(measure "$codec" "$v")"; done)
    printf '%-6s %-8s %-9s %-8s %-9s\n' jpeg_q ssim jpeg_B "$codec" "${codec}_B"
    for q in 30 50 70 80 90 95; do
        read -r s b < <(measure jpeg "$q")
        match=$(awk -v t="$s" 'NR > 1 && ps < t && $2 >= t {f = (t - ps) / ($2 - ps); printf "%.2f %d", pv + f * ($1 - pv), pb + f * ($3 - pb); found = 1; exit}
                               {pv = $1; ps = $2; pb = $3} END {if (!found) print "out_of_range -"}' <<<"$table")
        printf '%-6s %-8s %-9s %s\n' "$q" "$s" "$b" "$match"
    done
done
