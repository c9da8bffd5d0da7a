#!/usr/bin/env bash
# Measures how the converter's --quality should map onto libwebp's scale: the mean SSIM (luma,
# 8 x 8 windows) of the photo-like workload after JPEG at each quality (cjpeg: 4:2:0, optimised
# tables, as the JPEG writer) and after WebP at each quality (cwebp at the writer's method),
# then for every JPEG quality the WebP quality of equal SSIM, interpolated, with the sizes.
# METHOD sets cwebp's method (default 2, the writer's).
#
#   bench/converter/quality_mapping.sh        (BENCH_DIR as run_bench.sh; needs cjpeg, cwebp)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HERE="$ROOT/bench/converter"
WORK=${BENCH_DIR:-$ROOT/build/bench-converter}/quality
mkdir -p "$WORK"
c++ -O2 -std=c++20 "$HERE/ssim.cpp" -o "$WORK/ssim"
c++ -O2 -std=c++20 "$HERE/make_workload.cpp" -o "$WORK/make_workload" -ljpeg -lpng
[[ -f "$WORK/src.done" ]] || { "$WORK/make_workload" png 1024 768 8 "$WORK/src" && touch "$WORK/src.done"; }
for f in "$WORK"/src/*.png; do dwebp -quiet "$(cwebp -quiet -lossless -z 0 "$f" -o "$f.webp" && echo "$f.webp")" -ppm -o "${f%.png}.ppm"; done

measure() {  # kind quality -> "ssim bytes" averaged over the workload
    local kind=$1 q=$2 sum=0 bytes=0 n=0
    for src in "$WORK"/src/*.ppm; do
        if [[ $kind == jpeg ]]; then
            cjpeg -quality "$q" -optimize "$src" >"$WORK/out.jpg"
            djpeg -ppm "$WORK/out.jpg" >"$WORK/out.ppm"
            bytes=$((bytes + $(stat -c %s "$WORK/out.jpg")))
        else
            cwebp -quiet -q "$q" -m "${METHOD:-2}" "$src" -o "$WORK/out.webp"
            dwebp -quiet "$WORK/out.webp" -ppm -o "$WORK/out.ppm"
            bytes=$((bytes + $(stat -c %s "$WORK/out.webp")))
        fi
        sum=$(awk -v s="$sum" -v v="$("$WORK/ssim" "$src" "$WORK/out.ppm")" 'BEGIN {print s + v}')
        n=$((n + 1))
    done
    awk -v s="$sum" -v b="$bytes" -v n="$n" 'BEGIN {printf "%.5f %d\n", s / n, b / n}'
}

webp_q=(); webp_s=(); webp_b=()
for q in $(seq 0 5 100); do
    read -r s b < <(measure webp "$q")
    webp_q+=("$q"); webp_s+=("$s"); webp_b+=("$b")
done
printf '%-6s %-8s %-9s %-8s %-9s\n' jpeg_q ssim jpeg_B webp_q webp_B
for q in 30 50 60 70 75 80 85 90 95 100; do
    read -r s b < <(measure jpeg "$q")
    # The WebP quality whose SSIM equals this one, between the two measured neighbours.
    match=$(paste <(printf '%s\n' "${webp_q[@]}") <(printf '%s\n' "${webp_s[@]}") <(printf '%s\n' "${webp_b[@]}") |
        awk -v t="$s" 'NR > 1 && ps < t && $2 >= t {f = (t - ps) / ($2 - ps); printf "%.1f %d", pq + f * ($1 - pq), pb + f * ($3 - pb); found = 1; exit}
                       {pq = $1; ps = $2; pb = $3} END {if (!found) print "above_100 -"}')
    printf '%-6s %-8s %-9s %s\n' "$q" "$s" "$b" "$match"
done
