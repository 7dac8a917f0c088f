#!/usr/bin/env bash
# Builds Tesvira for Windows from this Linux tree with Debian's mingw-w64: the
# windows-i686 preset (32-bit, the shipped width) into build-windows-i686/, or
# the presets of the widths given (i686, x86_64). Installs what it needs first
# (scripts/install-windows-deps.sh), then prints the paths of the programs it
# made, one a line.
#
#   scripts/build-windows.sh [ARCH...]
#
# It makes the window program src/tesvira.exe (src/win32window), the console
# program src/tesvira.com and the Windows test programs (tests/windows/
# run_windows_tests.sh runs them under Wine), with the test-only client
# bridge; it prints the window program first, then the test programs, then
# the console program last.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(i686)

bash "$root/scripts/install-windows-deps.sh" >&2

for arch in "${archs[@]}"; do
    case "$arch" in
    i686 | x86_64) ;;
    *)
        echo "build-windows.sh: unknown width $arch (i686 or x86_64)" >&2
        exit 2
        ;;
    esac
    build="$root/build-windows-$arch"
    # A tree that tests/windows alone was configured in before it became part
    # of the project's Windows build.
    if [ -f "$build/CMakeCache.txt" ] && grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root/tests/windows" "$build/CMakeCache.txt"; then
        rm -rf "$build"
    fi
    (cd "$root" && cmake --preset "windows-$arch" >/dev/null && cmake --build --preset "windows-$arch" -j "${TESVIRA_BUILD_JOBS:-6}") >&2
    echo "$build/src/tesvira.exe"
    for program in "$build"/windows-tests/*.exe; do
        echo "$program"
    done
    echo "$build/src/tesvira.com"
done
