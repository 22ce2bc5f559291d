#!/bin/sh
# The tools CD image as a PC and the device library see it:
#     image_test.sh XORRISO IMAGE MAKE_SCRIPT FILE...
# FILEs are the build's copies of what the CD must hold, and nothing else may be on it.
set -u
xorriso=$1 image=$2 make=$3
shift 3

failed=0
fail() { printf 'FAIL: %s\n' "$*"; failed=$((failed + 1)); }

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

# What the device library checks before it downloads: "CD001" at byte 32,769, at most 100 MiB.
size=$(stat -c %s "$image")
[ "$size" -ge 32774 ] && [ "$size" -le 104857600 ] || fail "size $size is outside 32,774 bytes to 100 MiB"
[ "$(dd if="$image" bs=1 skip=32769 count=5 status=none)" = CD001 ] || fail "no CD001 at byte 32,769"
printf 'image: %s bytes\n' "$size"

# The names Windows shows (Joliet) and those of the plain ISO 9660 tree.
expected=$(for f do basename "$f"; done | sort)
joliet=$("$xorriso" -read_fs norock -indev "$image" -find / -type f 2>/dev/null | tr -d "'/" | sort)
plain=$("$xorriso" -read_fs ecma119 -indev "$image" -find / -type f 2>/dev/null | tr -d "'/" | sort)
[ "$joliet" = "$expected" ] || fail "Joliet names: $(echo $joliet), expected $(echo $expected)"
[ "$plain" = "$(printf '%s\n' "$expected" | tr a-z A-Z | sort)" ] || fail "ISO 9660 names: $(echo $plain)"
label=$("$xorriso" -indev "$image" -pvd_info 2>/dev/null | sed -n 's/^Volume Id *: *//p')
[ "$label" = ZEB_CryptKit ] || fail "volume label '$label'"

# Each file read back from the CD is the build's file.
"$xorriso" -read_fs norock -osirrox on -indev "$image" -extract / "$work/cd" >/dev/null 2>&1 || fail "extracting"
for f do
    name=$(basename "$f")
    cmp -s "$f" "$work/cd/$name" || fail "$name on the CD differs from $f"
done

# The same files make the same image.
(n=$#
 for f do set -- "$@" "$work/cd/$(basename "$f")"; done
 shift "$n"
 sh "$make" "$xorriso" "$work/again.iso" "$@") || fail "making the image again"
cmp -s "$image" "$work/again.iso" || fail "the same files made a different image"

[ "$failed" -eq 0 ] || { printf '%d checks failed\n' "$failed"; exit 1; }
echo "the CD image holds the build's files"
