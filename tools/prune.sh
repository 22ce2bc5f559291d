#!/bin/sh
# Removes from a folder every file whose name is not given: prune.sh DIR NAME...
set -eu
dir=$1
shift
[ -d "$dir" ] || exit 0
for f in "$dir"/* "$dir"/.[!.]*; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    keep=""
    for n do [ "$n" = "$name" ] && keep=1 && break; done
    [ -n "$keep" ] || rm -rf "$f"
done
