#!/bin/sh
# Makes the tools CD image that the set-up program writes into the enclosure's virtual CD:
#     make-image.sh XORRISO IMAGE FILE...
# Each FILE lies in the CD's root under its own name, with ISO 9660 (level 2) and Joliet names; no Rock Ridge,
# so file modes and owners stay out of it. Every date in the image is one fixed date: the same files always give
# the same image, byte for byte.
set -eu
xorriso=$1 image=$2
shift 2
date=2026010100000000    # YYYYMMDDhhmmsscc, UTC

n=$#
for f do
    set -- "$@" "$(basename "$f")=$f"
done
shift "$n"

part="$image.part"
rm -f "$part"
if ! log=$("$xorriso" -as mkisofs -o "$part" -V ZEB_CryptKit -iso-level 2 -J --norock \
        --modification-date="$date" --set_all_file_dates "$date" -graft-points "$@" 2>&1); then
    printf '%s\n' "$log" >&2
    rm -f "$part"
    exit 1
fi
mv -f "$part" "$image"
