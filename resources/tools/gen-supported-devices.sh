#!/usr/bin/env bash
# Regenerates resources/supportedDevices (the Help > Show supported devices
# text) from the device catalogue resources/devices.xml.
#
# Needs: xmllint (Debian package libxml2-utils).
#
# Usage: bash resources/tools/gen-supported-devices.sh [catalogue] [output]
#        (defaults: resources/devices.xml and resources/supportedDevices)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
res="$(dirname "$here")"
xml="${1:-$res/devices.xml}"
out="${2:-$res/supportedDevices}"

command -v xmllint >/dev/null 2>&1 || {
    echo "xmllint not found (install the Debian package libxml2-utils)" >&2
    exit 1
}
xmllint --noout "$xml"

count="$(xmllint --xpath 'count(/devices/device)' "$xml")"

field() { # device-number child
    xmllint --xpath "string(/devices/device[$1]/$2)" "$xml"
}

{
    echo "Lumetra - Supported Devices"
    echo "==========================="
    echo
    echo "Quorvix instruments that Lumetra finds on the network, by family."
    echo "Each line: device code, product group and instrument."
    last=""
    for ((i = 1; i <= count; i++)); do
        family="$(field "$i" family)"
        if [[ "$family" != "$last" ]]; then
            echo
            echo "$family"
            printf '%*s\n' "${#family}" '' | tr ' ' '-'
            last="$family"
        fi
        printf '  %s  %s: %s\n' "$(field "$i" id)" "$(field "$i" group)" "$(field "$i" desc)"
    done
    echo
    echo "$count device codes in all."
} > "$out"
echo "wrote $out ($count devices)"
