#!/usr/bin/env bash
# Renders the icon's PNG sizes into data/icons/ from its SVG drawings: 16 and
# 24 pixels from their own pixel-aligned drawings (tesvira-16.svg,
# tesvira-24.svg), every other size from tesvira.svg. The PNGs are committed,
# so a build needs no SVG renderer: after changing a drawing, run this, look
# at the results and commit them together. Needs rsvg-convert (librsvg2-bin,
# in scripts/install-deps.sh).
# usage: scripts/render-icons.sh
set -euo pipefail
icons="$(cd "$(dirname "$0")/../data/icons" && pwd)"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found: run scripts/install-deps.sh" >&2; exit 1; }
for size in 16 24 32 48 64 128 256; do
    drawing="$icons/tesvira.svg"
    [ -f "$icons/tesvira-$size.svg" ] && drawing="$icons/tesvira-$size.svg"
    rsvg-convert --width "$size" --height "$size" --output "$icons/tesvira-$size.png" "$drawing"
    echo "$icons/tesvira-$size.png from $(basename "$drawing")"
done
