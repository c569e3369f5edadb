#!/usr/bin/env bash
# Redraws the PNG pictures in resources/images/ from the SVG drawings in this folder.
#
# Needs: rsvg-convert (Debian package librsvg2-bin), fonts-dejavu-core;
# optional, for smaller files: pngquant and optipng (Debian packages of the same names).
#
# Usage: bash resources/images/src/render.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(dirname "$here")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

render() { # svg png width height
    rsvg-convert -w "$3" -h "$4" "$1" -o "$2"
}

# Catalogue pictures and the window icon: 256 x 256, transparent background.
for svg in "$here"/*.svg; do
    name="$(basename "$svg" .svg)"
    case "$name" in
        quorvix_logo) render "$svg" "$out/$name.png" 600 200 ;;
        *)            render "$svg" "$out/$name.png" 256 256 ;;
    esac
done

# OEM brand variants of the four-quadrant supply: same drawing, brand stripe
# recoloured and relabelled. File name = base name + brand suffix.
brand_variant() { # suffix colour label
    sed -e "/id=\"brandStripe\"/s/fill=\"[^\"]*\"/fill=\"$2\"/" \
        -e "/id=\"brandLabel\"/s/>[^<]*</>$3</" \
        "$here/ps_4q.svg" > "$tmp/ps_4q_$1.svg"
    render "$tmp/ps_4q_$1.svg" "$out/ps_4q_$1.png" 256 256
}
brand_variant hv "#c0392b" HALVERN
brand_variant dk "#2e8b57" DOSKEL
brand_variant mr "#e08a00" MIRANTE
brand_variant tv "#6c3fa0" TAVORIN

# Make the files small.
for png in "$out"/*.png; do
    if command -v pngquant >/dev/null 2>&1; then
        pngquant --force --skip-if-larger --quality 70-95 --speed 1 --output "$png" -- "$png" || true
    fi
    if command -v optipng >/dev/null 2>&1; then
        optipng -quiet -o5 -strip all "$png"
    fi
done
echo "pictures written to $out"
