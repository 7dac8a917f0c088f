#!/usr/bin/env bash
# Installs what is needed, builds the program alone (the default preset's
# tesvira target, not the tests) and starts its window on the embedded Firebird
# engine. The first time (no tesvira.ini beside the program yet) it makes a
# demo pharmacy database with a few groups and cards, a tesvira.ini pointing at
# it, and a sample KAMUSTOK.TXT, all synthetic (scripts/make-demo.sh; it works
# for a normal user too).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default --target tesvira)

bin="$root/build/src"
bash "$root/scripts/make-demo.sh" "$bin"

exec "$bin/tesvira"
