#!/usr/bin/env bash
# Installs what is needed, builds the program alone (the default preset's
# tesvira target, not the tests) and starts its window on the embedded Firebird
# engine. The first time (no tesvira.ini beside the program yet) it makes a
# demo pharmacy database with a few groups and cards, a tesvira.ini pointing at
# it, and a sample KAMUSTOK.TXT, all synthetic.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target tesvira)

bin="$root/build/src"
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

exec "$bin/tesvira"
