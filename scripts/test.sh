#!/usr/bin/env bash
# The whole test suite from a clean clone: installs what is needed, builds,
# and runs every test under the Turkish locale our users have, with Qt on its
# offscreen platform.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build"

export LC_ALL=tr_TR.UTF-8
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure -j2 --timeout 600
