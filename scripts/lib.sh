# Shared by scripts/run and scripts/test: installs, build, Wine prefix and session.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${ORV_BUILD_DIR:-$ROOT/build}
PRESET=${ORV_PRESET:-default}
JOBS=${ORV_JOBS:-$(nproc)}   # build and test jobs at once
export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

say() { printf '%s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else die "need root to run: $*"; fi
}

# Installs what is missing; says nothing when everything is there.
ensure_packages() {
    native="g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686 cmake ninja-build googletest xvfb xauth imagemagick xorriso locales"
    # Fonts the prefix maps the dialogs' faces onto (see prefix_fonts).
    native="$native fonts-wqy-zenhei fonts-arphic-uming fonts-arphic-gbsn00lp fonts-arphic-bsmi00lp fonts-liberation"
    missing=""
    for p in $native wine wine32:i386; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && { ensure_locales; return 0; }
    say "installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386
    as_root apt-get update -qq || die "apt-get update failed"
    as_root apt-get install -y -qq --no-install-recommends $native >/dev/null || die "installing the toolchain failed"
    as_root apt-get install -y -qq wine wine32 >/dev/null || die "installing wine32 failed"
    ensure_locales
}

# The Chinese locales under which tests run programs as on a Chinese Windows (Wine takes the system
# language and ANSI code page from LANG).
ensure_locales() {
    need=""
    for l in zh_CN zh_TW; do
        locale -a 2>/dev/null | grep -qix "$l.utf-\{0,1\}8" || need="$need $l"
    done
    [ -z "$need" ] && return 0
    say "generating locales:$need"
    for l in $need; do
        grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null ||
            as_root sed -i "s/^# *\($l\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen || echo "$l.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    done
    as_root locale-gen >/dev/null 2>&1 || die "locale-gen failed"
}

build() {
    # A cache made with another toolchain file keeps its old compilers: start it afresh.
    fresh=""
    [ "$ROOT/cmake/toolchain-i686-mingw.cmake" -nt "$BUILD/CMakeCache.txt" ] && [ -f "$BUILD/CMakeCache.txt" ] && fresh=--fresh
    cmake --preset "$PRESET" -B "$BUILD" $fresh >"$BUILD.configure.log" 2>&1 || { cat "$BUILD.configure.log"; die "cmake configure failed"; }
    # ORV_TARGETS (optional): build only these targets.
    cmake --build "$BUILD" -j"$JOBS" ${ORV_TARGETS:+--target orvkeepalive $ORV_TARGETS} >"$BUILD.build.log" 2>&1 || { grep -E 'error|Error|FAILED' -A3 "$BUILD.build.log" | head -80; die "build failed (full log: $BUILD.build.log)"; }
}

# A prefix of our own, made once per build tree with the settings that keep tests fast and crashes visible.
ensure_prefix() {
    if [ ! -f "$WINEPREFIX/.orv-ready" ]; then
        say "creating the Wine prefix $WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || die "wineboot failed"
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
        wineserver -w
        touch "$WINEPREFIX/.orv-ready"
    fi
    # Its own marker, so that prefixes made before the font mapping get it too.
    [ -f "$WINEPREFIX/.orv-fonts-3" ] || prefix_fonts
}

# The faces the dialogs and language files name, made to exist on Debian's fonts of the same metrics (at 9
# points 12 pixels high, Latin letters 6 wide): the Song faces as AR PL SungtiL GB, the Ming faces as AR PL
# Mingti2L Big5, each linked to AR PL UMing for the characters outside its own code page; under their Chinese and
# Latin names, so that Wine's own mapping of MS Shell Dlg onto SimSun or PMingLiU on a Chinese system lands on
# them too. Arial, Times New Roman and Courier New as Liberation. The system fonts of title bars, menus and
# message boxes (Tahoma and its bold face, which Wine ships) draw Chinese through font links to the same fonts.
prefix_fonts() {
    reg="$WINEPREFIX/orv-fonts.reg"
    # A REG_MULTI_SZ value from a list written with \000 after each name and at its end.
    multi() { printf "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx1 | tr -s ' \n' ',,' | sed 's/^,//; s/,$//; s/^/hex(7):/'; }
    links=$(multi 'gbsn00lp.ttf,AR PL SungtiL GB\000bsmi00lp.ttf,AR PL Mingti2L Big5\000uming.ttc,AR PL UMing CN\000wqy-zenhei.ttc,WenQuanYi Zen Hei\000\000')
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
        for face in 宋体 SimSun 新宋体 NSimSun; do printf '"%s"="AR PL SungtiL GB"\r\n' "$face"; done
        for face in 新細明體 PMingLiU 細明體 MingLiU; do printf '"%s"="AR PL Mingti2L Big5"\r\n' "$face"; done
        printf '"Arial"="Liberation Sans"\r\n"Times New Roman"="Liberation Serif"\r\n"Courier New"="Liberation Mono"\r\n'
        printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
        for face in Tahoma "Tahoma Bold" "MS Shell Dlg" "MS Shell Dlg 2" "MS Sans Serif" "Microsoft Sans Serif" "Liberation Sans"; do
            printf '"%s"=%s\r\n' "$face" "$links"
        done
        printf '"AR PL SungtiL GB"=%s\r\n' "$(multi 'uming.ttc,AR PL UMing CN\000\000')"
        printf '"AR PL Mingti2L Big5"=%s\r\n' "$(multi 'uming.ttc,AR PL UMing TW\000\000')"
        # The first form of this mapping named the faces as substitutes, which Wine follows one step only.
        printf '\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
        for face in 宋体 SimSun 新宋体 NSimSun 新細明體 PMingLiU 細明體 MingLiU Arial "Times New Roman" "Courier New"; do
            printf '"%s"=-\r\n' "$face"
        done
    } | iconv -f UTF-8 -t UTF-16LE | { printf '\377\376'; cat; } >"$reg"
    wine regedit /S "$reg" >/dev/null 2>&1 || die "writing the font mapping into the Wine prefix failed"
    wineserver -w
    touch "$WINEPREFIX/.orv-fonts-3"
}

XVFB_PID=""
KEEP_PID=""
# One Wine session for the whole run: a display (Xvfb unless one is given), a persistent wineserver and a keep-alive.
session_start() {
    ensure_prefix
    if [ -z "${DISPLAY:-}" ] || [ -n "${CI:-}" ]; then
        n=77
        while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        for _ in 1 2 3 4 5 6 7 8 9 10; do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.2; done
    fi
    wineserver -p 2>/dev/null || true   # one may already serve this prefix
    wine "$BUILD/benchsuite/orvkeepalive.exe" >/dev/null 2>&1 &
    KEEP_PID=$!
    # Wine's own services start with the first program; let them start here, away from the tests' pipes.
    wine cmd /c exit >/dev/null 2>&1 </dev/null || true
    trap session_stop EXIT
}

session_stop() {
    wineserver -k 2>/dev/null || true
    [ -n "$KEEP_PID" ] && kill "$KEEP_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""; KEEP_PID=""
}

# Runs a program of the bench folder (the suite with the bench beside it) under Wine.
suite() { prog=$1; shift; wine "$BUILD/benchsuite/$prog" "$@"; }
