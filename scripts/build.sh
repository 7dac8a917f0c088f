#!/usr/bin/env bash
# Configures and builds Tesvira with a preset of CMakePresets.json, as an editor
# does: default (build/), sanitize (build-sanitize/) or fuzz (build-fuzz/).
# A folder instead of a preset name builds the default preset there. Further
# arguments go to the configure step (e.g. -DTESVIRA_SANITIZE=ON).
# usage: scripts/build.sh [PRESET|BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-default}"
shift || true
case "$target" in
    default | sanitize | fuzz)
        cd "$root"
        cmake --preset "$target" "$@" >/dev/null
        cmake --build --preset "$target" ;;
    *)
        build="$(realpath -m "$target")"
        cd "$root"
        cmake --preset default -B "$build" "$@" >/dev/null
        cmake --build "$build" ;;
esac
