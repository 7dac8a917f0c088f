#!/usr/bin/env bash
# Runs the Windows test programs (tests/windows/unit: the portable unit tests
# of the core and the tests of the Windows floor) under Wine through
# scripts/windows-run.sh, under the Turkish locale (Wine is then a Turkish
# Windows), prints each program's GoogleTest summary and at the end
# "N passed, M failed, K skipped". gtest_discover_tests cannot list a Windows
# program while building, so the programs run here whole.
#
#   tests/windows/run_windows_tests.sh [ARCH]      ARCH: i686 (default), x86_64
#
# Builds nothing: scripts/build-windows.sh ARCH first. Fails when a test
# fails or a program ends without its results.
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
arch="${1:-i686}"
folder="$root/build-windows-$arch/windows-tests"
programs=(core_tests platform_windows_tests)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tesvira-wine-tests-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

passed=0 failed=0 skipped=0 broken=0
for name in "${programs[@]}"; do
    exe="$folder/$name.exe"
    if [ ! -f "$exe" ]; then
        echo "FAIL: $exe missing (bash scripts/build-windows.sh $arch)" >&2
        broken=$((broken + 1))
        continue
    fi
    echo "== $name ($arch, Wine)"
    xml="$tmp/$name.xml"
    # From a folder of its own: a test that writes beside a bare file name
    # writes there, never into the repository.
    (cd "$tmp" && LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 bash "$root/scripts/windows-run.sh" "$exe" \
        --gtest_output="xml:Z:${xml//\//\\}" >"$tmp/$name.log" 2>&1)
    status=$?
    # Every failure with its message, and the summary.
    grep -A8 ': Failure$' "$tmp/$name.log"
    sed -n '/^\[==========\] .* ran\./,$p' "$tmp/$name.log"
    if [ ! -s "$xml" ]; then
        echo "FAIL: $name ended without its results (exit status $status):" >&2
        tail -20 "$tmp/$name.log" >&2
        broken=$((broken + 1))
        continue
    fi
    read -r p f s < <(python3 - "$xml" <<'PY'
import sys
import xml.etree.ElementTree as ET
passed = failed = skipped = 0
for case in ET.parse(sys.argv[1]).iter("testcase"):
    if case.find("failure") is not None:
        failed += 1
    elif case.get("result") == "skipped" or case.find("skipped") is not None:
        skipped += 1
    elif case.get("status") == "run":
        passed += 1
print(passed, failed, skipped)
PY
    )
    passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
    if [ "$status" -ne 0 ] && [ "$f" -eq 0 ]; then
        echo "FAIL: $name exited with status $status" >&2
        broken=$((broken + 1))
    fi
done
echo "Windows tests ($arch, Wine): $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$broken" -eq 0 ]
