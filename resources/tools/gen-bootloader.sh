#!/bin/sh
# Writes resources/Varnox_Bootloader.hex, a stand-in for the maker's bootloader image of the
# Varnox driver's processors. The real image is the maker's program and is not part of the
# source; this one only has its form: an 8-bit serial boot stream of the C2000 boot ROM, of the
# image's size (30836 bytes), that loads one block of zero words (ITRAP, should it ever run)
# ending in a marker text, and starts it. Lumetra sends the file unchanged; nothing reads it.
#
# Stream (16-bit words least significant byte first, 32-bit values high word first):
#   key 08AA, eight reserved words, entry point,
#   blocks of (size in words, destination word address, data words), a zero size to end.
#
# POSIX sh, printf, dd and wc only.
# Usage: sh resources/tools/gen-bootloader.sh [output]   (default resources/Varnox_Bootloader.hex)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$(dirname "$here")/Varnox_Bootloader.hex}

size=30836
entry=32768 # 0x00008000, start of the loaded block
marker="Lumetra placeholder boot stream: replace with the maker's Varnox_Bootloader.hex."

# Key 2, reserved 16, entry 4, block header 6, end 2: the rest is the block's data.
data_bytes=$((size - 2 - 16 - 4 - 6 - 2))
if [ $((data_bytes % 2)) -ne 0 ] || [ ${#marker} -gt "$data_bytes" ]; then
    echo "gen-bootloader: sizes do not fit" >&2
    exit 1
fi
words=$((data_bytes / 2))
zeros=$((data_bytes - ${#marker}))

byte() { # value 0-255
    printf "\\$(printf '%03o' "$1")"
}
word() { # 16-bit value, low byte first
    byte $(($1 & 255))
    byte $((($1 >> 8) & 255))
}
long() { # 32-bit value, high word first
    word $((($1 >> 16) & 65535))
    word $(($1 & 65535))
}

{
    word 2218 # 0x08AA
    for i in 1 2 3 4 5 6 7 8; do
        word 0
    done
    long "$entry"
    word "$words"
    long "$entry"
    dd if=/dev/zero bs="$zeros" count=1 2>/dev/null
    printf '%s' "$marker"
    word 0
} >"$out.tmp"

written=$(wc -c <"$out.tmp" | tr -d ' ')
if [ "$written" -ne "$size" ]; then
    rm -f "$out.tmp"
    echo "gen-bootloader: wrote $written bytes, not $size" >&2
    exit 1
fi
mv "$out.tmp" "$out"
echo "wrote $out ($size bytes)"
