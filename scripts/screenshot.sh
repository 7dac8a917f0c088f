#!/usr/bin/env bash
# Takes the README's picture of the real window: starts Tesvira on a fresh
# demo pharmacy under a private Xvfb display and saves the window as a PNG.
# usage: scripts/screenshot.sh [OUTPUT_PNG]   (default docs/tesvira-window.png)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
output="${1:-$root/docs/tesvira-window.png}"
binary="$root/build/src/tesvira"
[ -x "$binary" ] || bash "$root/scripts/build.sh" default

work="$(mktemp -d /tmp/tesvira-shot-XXXXXX)"
xvfb_pid=""
app_pid=""
# The program ends first, on its display: killed together with its display,
# it was seen to keep running at full load, holding the embedded engine's
# shared lock folder that other programs' engines wait for.
cleanup() {
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

cp "$binary" "$work/tesvira"
python3 "$root/scripts/generate-pharmacy.py" --database "$work/ECZANE.FDB" --list "$work/KAMUSTOK.TXT" \
    --lines 40 --known 12
printf '[database]\npath=%s\n' "$work/ECZANE.FDB" > "$work/tesvira.ini"

display=":$((100 + RANDOM % 400))"
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

# No credential store runs here: the embedded engine needs no password.
DISPLAY="$display" LC_ALL=tr_TR.UTF-8 "$work/tesvira" >/dev/null 2>&1 &
app_pid=$!
window="$(DISPLAY="$display" timeout 20 xdotool search --sync --name '^Tesvira$' | head -n1)"
sleep 1
mkdir -p "$(dirname "$output")"
DISPLAY="$display" import -window "$window" "$output"
echo "saved $output"
