#!/bin/sh
# The installed suite is the product and a release:
# - it holds exactly the product's files, and the tools CD exactly the password program, the DLLs it loads and
#   its autorun.inf: no bench, no stand-in bound to the bench, no test tool;
# - each of them is the very same file as the one the tests run in the bench folder;
# - no program or DLL in it, nor on the CD, reads an environment variable, names a test switch or imports the
#   bench;
# - none carries debug sections or a symbol table, and the build keeps a copy of each with its debug sections.
#     release_test.sh OBJDUMP XORRISO SUITE_DIR SYMBOLS_DIR BENCH_DIR
set -u
objdump=$1 xorriso=$2 suite=$3 symbols=$4 bench=$5

product="BackGround.bmp Language.ini OrvBackup.exe OrvCommon.dll OrvCryptSetup.exe OrvHid.exe OrvPassUsb.dll
         OrvPassword.exe OrvScsiPass.DLL Rar.exe ZEB_CryptKit.iso"
cd_files="OrvCommon.dll OrvPassUsb.dll OrvPassword.exe OrvScsiPass.DLL autorun.inf"

failed=0
fail() { printf 'FAIL: %s\n' "$*"; failed=$((failed + 1)); }

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT

sorted() { printf '%s\n' $* | sort; }
listing() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | sort); }

# Sections whose names begin with .debug, and whether a symbol table is left.
debug_sections() { "$objdump" -h "$1" | awk '$2 ~ /^\.debug/ {print $2}' | tr '\n' ' '; }
has_symbols() { "$objdump" -t "$1" 2>/dev/null | grep -q '^\[ *[0-9]*\]'; }
# Imported DLLs and functions, one a line.
imports() { "$objdump" -p "$1" | awk '/DLL Name:/ {print $3} /^\t[0-9a-f]+\t +[0-9]+ / {print $3}'; }

released() {
    [ -z "$(debug_sections "$1")" ] || fail "$2 carries debug sections: $(debug_sections "$1")"
    ! has_symbols "$1" || fail "$2 carries a symbol table"
}

# What a product binary must not do: read the environment, import the bench, name a variable of the tests.
product_binary() {
    bad=$(imports "$1" | grep -i -x -E 'GetEnvironmentVariable[AW]|GetEnvironmentStrings[AW]?|_?w?getenv(_s)?|_dupenv_s|_wdupenv_s|OrvBench\.dll' | tr '\n' ' ')
    [ -z "$bad" ] || fail "$2 imports $bad"
    for variable in ORV_BENCH ORV_APPFACE_LOG ORV_SUITE_DIR ORV_ARTIFACTS; do
        if grep -a -q "$variable" "$1" || iconv -f UTF-16LE -t UTF-8 <"$1" 2>/dev/null | grep -a -q "$variable"; then
            fail "$2 names the test variable $variable"
        fi
    done
}

[ "$(listing "$suite")" = "$(sorted $product)" ] ||
    fail "the installed suite holds $(echo $(listing "$suite")), not $(echo $(sorted $product))"

count=0
for f in "$suite"/*; do
    [ -f "$f" ] || continue
    name=$(basename "$f")
    cmp -s "$f" "$bench/$name" || fail "$name in the installed suite is not the bench folder's $name"
    case "$name" in *.exe | *.dll | *.DLL) ;; *) continue ;; esac
    count=$((count + 1))
    released "$f" "$name"
    product_binary "$f" "$name"
    [ -n "$(debug_sections "$symbols/$name")" ] 2>/dev/null || fail "no copy of $name with debug sections in $symbols"
done
[ "$count" -gt 0 ] || fail "no programs or DLLs in $suite"

"$xorriso" -read_fs norock -osirrox on -indev "$suite/ZEB_CryptKit.iso" -extract / "$work/cd" >/dev/null 2>&1 ||
    fail "extracting the tools CD"
[ "$(listing "$work/cd")" = "$(sorted $cd_files)" ] ||
    fail "the tools CD holds $(echo $(listing "$work/cd")), not $(echo $(sorted $cd_files))"
for f in "$work"/cd/*.exe "$work"/cd/*.dll "$work"/cd/*.DLL; do
    [ -e "$f" ] || continue
    name=$(basename "$f")
    released "$f" "$name on the tools CD"
    product_binary "$f" "$name on the tools CD"
    cmp -s "$f" "$suite/$name" || fail "$name on the tools CD is not the installed suite's $name"
done

[ "$failed" -eq 0 ] || { printf '%d checks failed\n' "$failed"; exit 1; }
echo "the installed suite and the tools CD hold the product alone, the bench folder's very files: $count programs and DLLs"
echo "without debug sections, environment reads or test switches; their symbols in $symbols"
