#!/bin/sh
# make-language-ini.sh SOURCE_DIR OUTPUT: Language.ini as the set-up program reads it. The program reads it
# with the system's ANSI code page, so each section is written in the code page of the systems that
# choose it: "English" as it is, "Chinese" in GBK (936), "Trichinese" in Big5 (950). Lines end in CR LF.
set -eu
src=$1
out=$2
tmp="$out.tmp"
{
    cat "$src/English.ini"
    iconv -f UTF-8 -t CP936 "$src/Chinese.ini"
    iconv -f UTF-8 -t CP950 "$src/Trichinese.ini"
} >"$tmp.raw"
sed 's/$/\r/' "$tmp.raw" >"$tmp"
rm -f "$tmp.raw"
mv "$tmp" "$out"
