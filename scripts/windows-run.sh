#!/usr/bin/env bash
# Runs a Windows program built here (mingw-w64) under Wine, with the test-only
# fbclient.dll (tests/windows/bridge) that hands its Firebird calls to Debian's
# Linux client, so that it reaches a Firebird on this machine: an embedded
# database file (a Linux path, or a Wine drive path such as Z:\tmp\x.fdb) or
# a server ("host[/port]:path").
#
#   scripts/windows-run.sh EXE [ARGS...]
#
# The bridge is the one of EXE's width (PE32: 32-bit, PE32+: 64-bit), from
# $TESVIRA_FBCLIENT_BRIDGE when set (a folder with fbclient.dll.so and
# fbclient.dll), else build-windows-i686/bridge or build-windows-x86_64/bridge
# (bash scripts/build-windows.sh i686, or x86_64).
#
# The Wine prefix: $WINEPREFIX when set (made when missing), else one of our
# own, build-wine/win32 (WINEARCH=win32) or build-wine/win64. The placeholder
# fbclient.dll that makes Wine load the bridge goes into the system folder of
# a prefix we made, else beside EXE (never over a real fbclient.dll there).
#
# A 32-bit program gets the i386 client and its embedded engine
# (libfbclient2:i386, firebird3.0-server-core:i386) and a lock folder of its
# own, "${FIREBIRD_LOCK:-/tmp/firebird}-i386": the 32-bit engine's shared
# memory does not match the 64-bit one's. A 64-bit program gets the amd64
# client and engine and FIREBIRD_LOCK as it is.
#
# Wine follows the locale: under LANG or LC_ALL tr_TR.UTF-8 it is a Turkish
# Windows (ANSI code page 1254). WINEDEBUG=-all unless set otherwise.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: windows-run.sh EXE [ARGS...]" >&2
    exit 2
fi
exe=$1
shift
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -f "$exe" ]; then
    echo "windows-run.sh: no such program: $exe" >&2
    exit 2
fi

case "$(file -b "$exe")" in
PE32+*) arch=x86_64 winearch=win64 wine=/usr/lib/wine/wine64 ;;
PE32*) arch=i686 winearch=win32 wine=/usr/lib/wine/wine ;;
*)
    echo "windows-run.sh: not a Windows program: $exe ($(file -b "$exe"))" >&2
    exit 2
    ;;
esac
[ -x "$wine" ] || {
    echo "windows-run.sh: $wine missing (bash scripts/install-windows-deps.sh)" >&2
    exit 2
}

bridge="${TESVIRA_FBCLIENT_BRIDGE:-$root/build-windows-$arch/bridge}"
for file in fbclient.dll.so fbclient.dll; do
    if [ ! -f "$bridge/$file" ]; then
        echo "windows-run.sh: $bridge/$file missing: build tests/windows with cmake/toolchains/mingw-w64-$arch.cmake" >&2
        exit 2
    fi
done

export WINEDEBUG="${WINEDEBUG:--all}"
if [ -n "${WINEPREFIX:-}" ]; then
    own=0
else
    export WINEPREFIX="$root/build-wine/$winearch"
    own=1
fi

# Made once, under a lock, so that parallel runs wait for it.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    [ "$own" -eq 1 ] && rm -rf "$WINEPREFIX"
    # No Mono or Gecko download prompts: the tests need neither.
    WINEARCH=$winearch WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    [ "$own" -eq 1 ] && touch "$WINEPREFIX/.tesvira-prefix"
fi

placeholder="$bridge/fbclient.dll"
if [ -f "$WINEPREFIX/.tesvira-prefix" ]; then
    target="$WINEPREFIX/drive_c/windows/system32/fbclient.dll"
else
    target="$(dirname "$exe")/fbclient.dll"
    if [ -f "$target" ] && ! grep -q "Wine placeholder DLL" "$target"; then
        echo "windows-run.sh: $target is a real fbclient.dll; the bridge needs its placeholder there" >&2
        exit 2
    fi
fi
cmp -s "$placeholder" "$target" || cp "$placeholder" "$target"
flock -u 9
exec 9>&-

# The prefix's server and its service processes (services.exe, explorer.exe,
# ...), started away from our standard streams by a program that does
# nothing: started by EXE, they would keep its stderr open for the seconds they
# outlive it, and a caller reading it through a pipe would wait that long.
# 0.5 s when none runs, 0.1 s when they do.
"$wine" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true

export WINEDLLPATH="$bridge${WINEDLLPATH:+:$WINEDLLPATH}"
export WINEDLLOVERRIDES="fbclient=b${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
if [ "$arch" = i686 ]; then
    if [ ! -f /usr/lib/i386-linux-gnu/firebird/3.0/plugins/libEngine12.so ]; then
        echo "windows-run.sh: no 32-bit Firebird engine (bash scripts/install-windows-deps.sh)" >&2
        exit 2
    fi
    export FIREBIRD_LOCK="${FIREBIRD_LOCK:-/tmp/firebird}-i386"
    mkdir -p "$FIREBIRD_LOCK"
fi
exec "$wine" "$exe" "$@"
