#!/usr/bin/env bash
# Keeps what scripts/fuzz.sh found: minimises each target's work corpus, together with the
# inputs kept before (found/), against its committed seeds with libFuzzer's merge, and writes
# the inputs that add coverage to the seeds into the target's committed corpus folder under
# found/ (replacing what was there). make test then replays them too. Run it after fuzz.sh,
# with the same PIXMILL_FUZZ_DIR.
#
#   scripts/fuzz_keep.sh [TARGET...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=${PIXMILL_FUZZ_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/pixmill-fuzz}
manifest=$root/build/fuzz/fuzz_targets.txt
[[ -f $manifest ]] || { echo "fuzz_keep: run scripts/fuzz.sh first" >&2; exit 1; }

cd "$root"
declare -A seeds
all=()
while IFS='|' read -r name _ corpus; do
  [[ -n $name ]] || continue
  all+=("$name")
  seeds[$name]=$corpus
done < "$manifest"
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")

for t in "${targets[@]}"; do
  [[ -n ${seeds[$t]:-} ]] || { echo "fuzz_keep: no target $t" >&2; exit 2; }
  [[ -d $work/$t/corpus ]] || { echo "fuzz_keep: $t has not run"; continue; }
  seed_dir=${seeds[$t]}
  kept=$(mktemp -d)
  # Merge adds to the first folder only the inputs that reach what it does not: start it
  # with the seeds, and what merge adds (named by content hash) is what the fuzzer found.
  # A work folder holds only what this machine's runs added: the inputs kept by earlier runs
  # elsewhere take part in the merge too, or what they reach would be lost.
  find "$seed_dir" -maxdepth 1 -type f -exec cp {} "$kept/" \;
  before=$(mktemp -d)
  [[ -d $seed_dir/found ]] && find "$seed_dir/found" -type f -exec cp {} "$before/" \;
  build/fuzz/bin/"$t" -merge=1 -timeout=30 -rss_limit_mb=2560 -malloc_limit_mb=512 \
    "$kept" "$before" "$work/$t/corpus" > "$work/$t/merge.log" 2>&1
  rm -rf "$seed_dir/found" "$before"
  mkdir -p "$seed_dir/found"
  for f in "$kept"/*; do
    [[ -e $seed_dir/$(basename "$f") ]] || cp "$f" "$seed_dir/found/"
  done
  echo "fuzz_keep: $t: $(find "$seed_dir/found" -type f | wc -l) inputs, $(du -sk "$seed_dir/found" | cut -f1) KiB"
  rm -rf "$kept"
done
