#!/usr/bin/env bash
# Redraws the application icon for the desktop's icon theme (hicolor) from the window icon's
# drawing, resources/images/src/icon.svg, at the sizes that menus, docks and task switchers ask
# for. The drawing itself is installed as the scalable icon.
#
# Needs: rsvg-convert (Debian package librsvg2-bin); optional, for smaller files: pngquant and
# optipng (Debian packages of the same names).
#
# Usage: bash packaging/icons/render.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
svg="$here/../../resources/images/src/icon.svg"

for size in 16 22 24 32 48 64 128 256; do
    png="$here/icon-$size.png"
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$png"
    if command -v pngquant >/dev/null 2>&1; then
        pngquant --force --skip-if-larger --quality 70-95 --speed 1 --output "$png" -- "$png" || true
    fi
    if command -v optipng >/dev/null 2>&1; then
        optipng -quiet -o5 -strip all "$png"
    fi
done
echo "icons written to $here"
