#!/usr/bin/env bash
# What carrying a photo's colour profile and Exif costs: times pixmill on the converter
# benchmark's T1 (60 JPEG 1920 x 1080 -> PNG) and T2 (-> JPEG at half size) over the same
# pictures twice, once bare and once with a profile, camera fields, GPS and an Exif thumbnail
# (added by exiftool), runs of the two alternating. Prints the medians of the wall times and of
# the CPU times (user + system: steadier on a busy machine) and their ratios.
#
#   bench/converter/metadata_cost.sh [REPS]      (default 7)
#
# Needs exiftool (libimage-exiftool-perl). Environment: BENCH_DIR as for run_bench.sh.
set -euo pipefail

REPS=${1:-7}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
HERE="$ROOT/bench/converter"
WORK=${BENCH_DIR:-$ROOT/build/bench-converter}
PROFILE="$ROOT/tests/image_io/data/metadata/wide_rgb.icc"
command -v exiftool >/dev/null || { echo "metadata_cost: exiftool is needed (libimage-exiftool-perl)" >&2; exit 1; }

(cd "$ROOT" && cmake --preset release >/dev/null && cmake --build --preset release --target pixmill >/dev/null)
PIXMILL="$ROOT/build/release/bin/pixmill"
mkdir -p "$WORK"
c++ -O2 -std=c++20 "$HERE/make_workload.cpp" -o "$WORK/make_workload" -ljpeg -lpng

bare="$WORK/meta-bare" tagged="$WORK/meta-tagged"
if [[ ! -f "$WORK/meta.done" ]]; then
    rm -rf "$bare" "$tagged"
    "$WORK/make_workload" jpeg 1920 1080 60 "$bare" 2
    cp -r "$bare" "$tagged"
    "$WORK/make_workload" jpeg 160 120 1 "$WORK/meta-thumb" 0
    thumb=$(find "$WORK/meta-thumb" -type f | head -1)
    exiftool -q -overwrite_original -r "-ICC_Profile<=$PROFILE" "-ThumbnailImage<=$thumb" \
        -Make=Camera -Model=Model -DateTimeOriginal='2026:06:01 12:00:00' -Orientation#=1 \
        -GPSLatitude=48.85 -GPSLatitudeRef=N -GPSLongitude=2.35 -GPSLongitudeRef=E \
        -XMP-dc:Creator=Photographer -IPTC:By-line=Photographer "$tagged"
    touch "$WORK/meta.done"
fi
printf 'FILTER_RESIZE(960, 540);\r\r\n' >"$WORK/half.fil"

run() {  # task source
    local out="$WORK/meta-out"
    rm -rf "$out"; mkdir -p "$out"; sync
    case $1 in
        t1) /usr/bin/time -f '%e %U %S' -o "$WORK/meta-time" "$PIXMILL" "$2" "$out" -png --quiet ;;
        t2) /usr/bin/time -f '%e %U %S' -o "$WORK/meta-time" "$PIXMILL" "$2" "$out" -jpeg "$WORK/half.fil" --quality 90 --quiet ;;
    esac
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$WORK/meta-time"
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

printf '%-5s %10s %10s %7s %10s %10s %7s\n' task bare_s tagged_s ratio bare_cpu tagged_cpu ratio
for task in t1 t2; do
    b=() t=()
    for ((r = 1; r <= REPS; r++)); do
        b+=("$(run "$task" "$bare")")
        t+=("$(run "$task" "$tagged")")
    done
    col() { printf '%s\n' "${@:2}" | awk -v c="$1" '{ print $c }' | median; }
    wb=$(col 1 "${b[@]}") wt=$(col 1 "${t[@]}") cb=$(col 2 "${b[@]}") ct=$(col 2 "${t[@]}")
    printf '%-5s %10s %10s %7.3f %10s %10s %7.3f\n' "$task" "$wb" "$wt" \
        "$(awk -v a="$wt" -v b="$wb" 'BEGIN {print a / b}')" "$cb" "$ct" \
        "$(awk -v a="$ct" -v b="$cb" 'BEGIN {print a / b}')"
done
