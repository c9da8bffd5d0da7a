#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed tool set: the files are
# where a desktop expects them, the installed programs run, and the launcher's program search,
# run from the installed bin folder, starts the installed converter.
#
#   install_test.sh CMAKE BUILD_DIR PROBE EXAMPLES_DIR
set -euo pipefail

cmake_command=$1
build_dir=$2
probe=$3
examples=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

"$cmake_command" --install "$build_dir" --prefix "$prefix" >/dev/null

# The files a desktop and man(1) look for.
for file in bin/Pixmill_Starter bin/Pixmill_FilterEditor bin/pixmill \
            share/applications/Pixmill_Starter.desktop \
            share/applications/Pixmill_FilterEditor.desktop \
            share/icons/hicolor/scalable/apps/Pixmill_Starter.svg \
            share/icons/hicolor/scalable/apps/Pixmill_FilterEditor.svg \
            share/man/man1/pixmill.1 share/doc/pixmill/README.md \
            share/doc/pixmill/examples/scripts/thumbnails.fil; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in Pixmill_Starter Pixmill_FilterEditor pixmill; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

# Each desktop entry starts an installed program and shows an installed icon.
for entry in "$prefix"/share/applications/*.desktop; do
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    icon_name=$(sed -n 's/^Icon=//p' "$entry")
    [ -x "$prefix/bin/$exec_name" ] || fail "$(basename "$entry"): Exec=$exec_name is not installed"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon_name.svg" ] ||
        fail "$(basename "$entry"): Icon=$icon_name is not installed"
done

# Installed programs must not load anything from the build tree.
for program in "$prefix"/bin/*; do
    if readelf -d "$program" | grep -E 'RPATH|RUNPATH' | grep -qF "$build_dir"; then
        fail "$(basename "$program") keeps a search path into the build tree"
    fi
done

# The man page covers every option the converter's --help names.
help_text=$("$prefix/bin/pixmill" --help)
man_text=$(sed 's/\\f[BIRP]//g; s/\\-/-/g' "$prefix/share/man/man1/pixmill.1")
for option in $(grep -oE '(^|[ ,(])--?[a-z][a-z-]*' <<<"$help_text" | sed 's/^[ ,(]//' | sort -u); do
    grep -qF -- "$option" <<<"$man_text" || fail "pixmill.1 does not mention $option"
done

version=$("$prefix/bin/pixmill" --version)
[[ $version == "pixmill "[0-9]* ]] || fail "pixmill --version printed '$version'"

# The launcher's search, from the installed bin folder, finds the programs installed beside it
# even when PATH offers others: decoys that would leave a mark if they were started.
decoys=$work/decoys
mkdir -p "$decoys"
for program in pixmill Pixmill_FilterEditor; do
    printf '#!/bin/sh\ntouch "%s/started-%s"\n' "$work" "$program" >"$decoys/$program"
    chmod +x "$decoys/$program"
done
cp "$probe" "$prefix/bin/program_lookup_probe"
found=$(PATH=$decoys "$prefix/bin/program_lookup_probe") || fail "the probe found no programs"
for program in pixmill Pixmill_FilterEditor; do
    grep -qxF "$program	$prefix/bin/$program" <<<"$found" ||
        fail "from the installed bin, $program resolves to: $(grep "^$program" <<<"$found")"
done
# The same search from a folder without the programs falls back to PATH, so the result above
# comes from the executable's own folder and not from a fixed location.
mkdir -p "$work/elsewhere"
cp "$probe" "$work/elsewhere/program_lookup_probe"
elsewhere=$(PATH=$decoys "$work/elsewhere/program_lookup_probe")
grep -qxF "pixmill	$decoys/pixmill" <<<"$elsewhere" || fail "the search ignores PATH: $elsewhere"

# "Start" from the installed tree: the installed converter makes thumbnails of the samples.
out=$work/thumbnails
PATH=$decoys "$prefix/bin/program_lookup_probe" "$examples/images" "$out" \
    "$examples/scripts/thumbnails.fil" 2>/dev/null || fail "the converter was not started"
[ ! -e "$work/started-pixmill" ] || fail "a converter on PATH was started instead of the installed one"
samples=$(find "$examples/images" -type f | wc -l)
outputs=$(find "$out" -name '*.png' -type f | wc -l)
[ "$samples" -gt 0 ] && [ "$outputs" -eq "$samples" ] ||
    fail "$outputs thumbnails for $samples samples"
for png in "$out"/*.png; do
    [ -f "$png" ] || continue
    # The PNG signature, then IHDR's width and height: 160 x 120.
    header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
    [ "$header" = "89504e470d0a1a0a0000000d49484452000000a000000078" ] ||
        fail "$(basename "$png") is not a 160x120 PNG"
done

# Both window programs start from the prefix and keep running until told to stop.
declare -A runs
for program in Pixmill_Starter Pixmill_FilterEditor; do
    QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/$program" >/dev/null 2>&1 &
    runs[$program]=$!
done
for program in "${!runs[@]}"; do
    status=0
    wait "${runs[$program]}" || status=$?
    [ "$status" -eq 124 ] || fail "installed $program ended with status $status instead of running"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "installed tool set checked in a temporary prefix"
