#!/usr/bin/env bash
# Makes the demo pharmacy of scripts/start.sh beside a tesvira executable, the
# first time (no tesvira.ini in that folder yet): a database on the embedded
# Firebird engine with a few groups and cards, a tesvira.ini pointing at it,
# and a sample KAMUSTOK.TXT, all synthetic. Runs as any user (the engine's
# lock folder: see scripts/generate-pharmacy.py).
# usage: scripts/make-demo.sh FOLDER_OF_TESVIRA
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:?usage: make-demo.sh FOLDER_OF_TESVIRA}"

if [ ! -f "$bin/tesvira.ini" ]; then
    demo="$bin/demo"
    rm -rf "$demo"
    mkdir -p "$demo"
    python3 "$root/scripts/generate-pharmacy.py" --database "$demo/ECZANE.FDB" --list "$bin/KAMUSTOK.TXT" \
        --lines 40 --known 12 --year "$(date +%Y)"
    printf '[database]\npath=%s\n' "$demo/ECZANE.FDB" > "$bin/tesvira.ini"
    echo "Demo pharmacy database: $demo/ECZANE.FDB"
    echo "Sample stock list:      $bin/KAMUSTOK.TXT (40 products, 12 already in the catalogue)"
fi
