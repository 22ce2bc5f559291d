#!/bin/sh
# The installed suite is a release: no program or DLL in it, nor on the tools CD, carries debug sections or
# a symbol table, and the build keeps a copy of each with its debug sections.
#     release_test.sh OBJDUMP XORRISO SUITE_DIR SYMBOLS_DIR
set -u
objdump=$1 xorriso=$2 suite=$3 symbols=$4

failed=0
fail() { printf 'FAIL: %s\n' "$*"; failed=$((failed + 1)); }

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

# Sections whose names begin with .debug, and whether a symbol table is left.
debug_sections() { "$objdump" -h "$1" | awk '$2 ~ /^\.debug/ {print $2}' | tr '\n' ' '; }
has_symbols() { "$objdump" -t "$1" 2>/dev/null | grep -q '^\[ *[0-9]*\]'; }

released() {
    [ -z "$(debug_sections "$1")" ] || fail "$2 carries debug sections: $(debug_sections "$1")"
    ! has_symbols "$1" || fail "$2 carries a symbol table"
}

count=0
for f in "$suite"/*.exe "$suite"/*.dll "$suite"/*.DLL; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    count=$((count + 1))
    released "$f" "$name"
    [ -n "$(debug_sections "$symbols/$name")" ] 2>/dev/null || fail "no copy of $name with debug sections in $symbols"
done
[ "$count" -gt 0 ] || fail "no programs or DLLs in $suite"

"$xorriso" -read_fs norock -osirrox on -indev "$suite/ZEB_CryptKit.iso" -extract / "$work/cd" >/dev/null 2>&1 ||
    fail "extracting the tools CD"
for f in "$work"/cd/*.exe "$work"/cd/*.dll "$work"/cd/*.DLL; do
    [ -e "$f" ] || continue
    released "$f" "$(basename "$f") on the tools CD"
done

[ "$failed" -eq 0 ] || { printf '%d checks failed\n' "$failed"; exit 1; }
echo "$count programs and DLLs without debug sections, on the tools CD too; their symbols in $symbols"
