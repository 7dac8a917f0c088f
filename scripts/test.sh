#!/usr/bin/env bash
# The whole test suite from a clean clone: installs what is needed, checks
# that the C++ sources are formatted (scripts/check-format.sh) and that the
# core, the shared floor and the command line compile for Windows
# (scripts/check-windows-syntax.sh), builds,
# runs every test under the Turkish locale our users have (Qt on its offscreen
# platform), then checks under Wine that a 32-bit Windows program reaches a
# real Firebird through the tests' client bridge, builds the 32-bit Windows
# build and runs its tests under Wine, then drives the Windows window
# tesvira.exe under Wine on a private Xvfb display, then makes the Windows
# packages and installs, upgrades and uninstalls the installer under Wine
# (tests/windows/installer_test.sh), then makes the Debian
# package in its own release build and checks it
# (tests/package/package_test.sh), then runs the same suite built with
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, then a
# bounded fuzzing run of the list reader and the field conversions. Builds and
# test runs are the presets of CMakePresets.json. It runs as root: the cases of
# a normal user's computer make the unprivileged user tesvira-test when it is
# missing and run their programs as him (tests/support/TestUser.h).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/install-deps.sh"

echo "== format"
bash "$root/scripts/check-format.sh"

echo "== Windows syntax of the core, the shared floor, the presenter and the command line"
# mingw-w64 compiles every source of these folders (the OS floor's POSIX side
# is below them): no POSIX call hides behind a standard header.
bash "$root/scripts/install-windows-deps.sh"
bash "$root/scripts/check-windows-syntax.sh"

echo "== build and test"
bash "$root/scripts/build.sh" default
(cd "$root" && ctest --preset default)

echo "== Windows: the test-only client bridge under Wine"
# A 32-bit Windows program (mingw-w64) reaches this machine's Firebird under
# Wine through the test-only fbclient.dll (tests/windows/bridge_test.sh);
# scripts/install-windows-deps.sh ran before the syntax check.
LOOPBACK_SERVER="$root/build/tests/support/loopback_server" bash "$root/tests/windows/bridge_test.sh" i686

echo "== Windows: the 32-bit build and its tests under Wine"
# The core, the OS floor's Windows side and their tests, built with the
# windows-i686 preset (scripts/build-windows.sh; about 20 s here from a fresh
# tree), run under Wine with their counts (tests/windows/run_windows_tests.sh):
# the database tests through the client bridge, embedded and over the
# loopback server.
bash "$root/scripts/build-windows.sh" i686 >/dev/null
LOOPBACK_SERVER="$root/build/tests/support/loopback_server" bash "$root/tests/windows/run_windows_tests.sh" i686

echo "== Windows: the window tesvira.exe under Wine"
# Driven by the tests' window_driver.exe on a private Xvfb display
# (tests/windows/window_test.sh): frame, fonts, tab order and texts at 96, 120
# and 144 DPI, its boxes, an import through the client bridge compared with
# the Linux program's rows, the stop question, the password dialog, log-off
# during a run; about 50 s on two cores (a minute with a fresh Wine prefix).
LOOPBACK_SERVER="$root/build/tests/support/loopback_server" bash "$root/tests/windows/window_test.sh" i686

echo "== Windows: the portable .zip and the installer under Wine"
# scripts/package-windows.sh makes both from the 32-bit build; the installer
# installs, upgrades and uninstalls silently in a Wine prefix of the test's
# own, made once per build tree (tests/windows/installer_test.sh; about 7 s
# here once the prefix exists, 15 s when it is made).
bash "$root/tests/windows/installer_test.sh"

echo "== Debian package"
# Under the test presets' locale and platform, as every other test.
LC_ALL=tr_TR.UTF-8 QT_QPA_PLATFORM=offscreen bash "$root/tests/package/package_test.sh" "$root"

echo "== sanitizer build and test"
bash "$root/scripts/build.sh" sanitize
# The sanitize test preset sets intercept_tls_get_addr=0 in ASAN_OPTIONS: the
# sanitizer runtime of GCC 12 (and of LLVM up to 16) takes some dynamic TLS
# blocks of dlopen'ed libraries for an old glibc layout and records made-up
# ranges for them; Firebird's client and engine hit this, and the leak check at
# exit then crashes scanning such a range ("Tracer caught signal 11"). Without
# the interceptor those blocks stay reachable through glibc's own thread data,
# so no leak goes unseen.
(cd "$root" && ctest --preset sanitize)

echo "== fuzzing"
bash "$root/scripts/fuzz.sh" 20
