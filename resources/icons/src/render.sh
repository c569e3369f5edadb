#!/usr/bin/env bash
# Renders the button icons in resources/icons/ from the Feather SVGs in this folder
# (MIT licence, see ../LICENSE-feather.txt), in the program's text colour.
#
# Needs: rsvg-convert (Debian package librsvg2-bin); optional: optipng.
#
# Usage: bash resources/icons/src/render.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(dirname "$here")"
colour="#414141"
size=48
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# source SVG name -> PNG name
icons="search:search info:info cpu:cpu tool:tool filter:filter monitor:monitor save:save
x:x check:check upload:upload download:download folder:folder refresh-cw:refresh
chevron-down:chevron-down chevron-up:chevron-up"

for pair in $icons; do
    src="${pair%%:*}"
    dst="${pair##*:}"
    sed "s/currentColor/$colour/g" "$here/$src.svg" > "$tmp/$src.svg"
    rsvg-convert -w "$size" -h "$size" "$tmp/$src.svg" -o "$out/$dst.png"
    if command -v optipng >/dev/null 2>&1; then
        optipng -quiet -o5 -strip all "$out/$dst.png"
    fi
done
echo "icons written to $out"
