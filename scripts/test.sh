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
# intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 (and of LLVM up to
# 16) takes some dynamic TLS blocks of dlopen'ed libraries for an old glibc
# layout and records made-up ranges for them; Firebird's client and engine hit
# this, and the leak check at exit then crashes scanning such a range
# ("Tracer caught signal 11"). Without the interceptor those blocks stay
# reachable through glibc's own thread data, so no leak goes unseen.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
(cd "$root/build-sanitize" && ctest --output-on-failure -j2 --timeout 900)

echo "== fuzzing"
bash "$root/scripts/fuzz.sh" 20
