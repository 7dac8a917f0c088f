#!/usr/bin/env bash
# The whole test suite from a clean clone: installs what is needed, builds,
# runs every test under the Turkish locale our users have (Qt on its offscreen
# platform), then the same suite built with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, then a bounded fuzzing run of
# the list reader and the field conversions.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh"

export LC_ALL=tr_TR.UTF-8
export QT_QPA_PLATFORM=offscreen

echo "== build and test"
bash "$root/scripts/build.sh" "$root/build"
(cd "$root/build" && ctest --output-on-failure -j2 --timeout 600)

echo "== sanitizer build and test"
bash "$root/scripts/build.sh" "$root/build-sanitize" -DTESVIRA_SANITIZE=ON
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
(cd "$root/build-sanitize" && ctest --output-on-failure -j2 --timeout 900)

echo "== fuzzing"
bash "$root/scripts/fuzz.sh" 20
