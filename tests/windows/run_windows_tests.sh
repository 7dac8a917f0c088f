#!/usr/bin/env bash
# Runs the Windows test programs (tests/windows/unit: the portable unit tests
# of the core, the tests of the Windows floor, the database side and the
# suites of tests/dbaccess, tests/import and tests/presenter that need
# Firebird, against a real Firebird through the tests' client bridge) and the
# checks of the console program tesvira.com (console_program_test.sh) under
# Wine through scripts/windows-run.sh, under the Turkish locale (Wine is then
# a Turkish Windows), prints each program's GoogleTest summary and at the end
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
programs=(core_tests app_tests presenter_tests cli_tests platform_windows_tests firebird_windows_tests
    own_prefix_windows_tests dbaccess_firebird_tests import_firebird_tests)
case "$arch" in
x86_64) winearch=win64 wine=/usr/lib/wine/wine64 ;;
*) winearch=win32 wine=/usr/lib/wine/wine ;;
esac
# own_prefix_windows_tests writes into its Wine prefix (the registry's
# Firebird install, Credential Manager): a prefix of its own, made here once
# per build tree and marked as ours, without the bridge (its dummy clients
# must be the ones that load), run without windows-run.sh. A 64-bit prefix
# when Wine has its 64-bit side: the 32-bit program then runs as on a 64-bit
# Windows (WoW64, two views of the registry), the shipped program's usual case.
if [ -x /usr/lib/wine/wine64 ]; then
    own_winearch=win64 own_wine=/usr/lib/wine/wine64
else
    own_winearch=$winearch own_wine=$wine
fi
own_prefix="$root/build-wine/$own_winearch-own-tests"
run_in_own_prefix() {
    (
        export WINEPREFIX="$own_prefix" WINEDEBUG=-all
        unset WINEDLLPATH WINEDLLOVERRIDES
        mkdir -p "$(dirname "$WINEPREFIX")"
        exec 9>"$WINEPREFIX.lock"
        flock 9
        if [ ! -f "$WINEPREFIX/.tesvira-prefix" ]; then
            rm -rf "$WINEPREFIX"
            WINEARCH=$own_winearch WINEDLLOVERRIDES="mscoree,mshtml=" "$own_wine" wineboot -i >/dev/null 2>&1
            /usr/lib/wine/wineserver -w
            touch "$WINEPREFIX/.tesvira-prefix"
        fi
        # Windows made without a display (Wine's null window driver, read
        # when the prefix's server starts): the hidden window of the
        # session's end.
        if [ ! -f "$WINEPREFIX/.tesvira-null-graphics" ]; then
            "$own_wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
            /usr/lib/wine/wineserver -w
            touch "$WINEPREFIX/.tesvira-null-graphics"
        fi
        TESVIRA_OWN_WINE_PREFIX=1 exec "$own_wine" "$@"
    )
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tesvira-wine-tests-XXXXXX") || exit 1
cleanup() {
    for pid in ${server_PID:-} ${suite_servers[@]+"${suite_servers[@]}"}; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

# The pharmacy database of firebird_windows_tests, made on the Linux side
# (dialect 1, WIN1254, the tests' pharmacy schema and three Turkish groups),
# one copy for the embedded engine and one for the private loopback server
# (build/tests/support/loopback_server or $LOOPBACK_SERVER, when built). Every
# engine of this run keeps its locks in a folder of its own.
export FIREBIRD_LOCK="$tmp/lock"
mkdir -p "$FIREBIRD_LOCK" "$tmp/db"
database="$tmp/db/ECZANE.FDB"
{
    echo "SET SQL DIALECT 1;"
    echo "CREATE DATABASE '$database' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1254;"
    cat "$root/tests/fixtures/pharmacy_schema.sql"
    echo "INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (1, 'İLAÇ');"
    echo "INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (2, 'Şurup');"
    echo "INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (3, 'Bebek Ürünleri');"
    echo "COMMIT;"
} | iconv -f UTF-8 -t CP1254 >"$tmp/create.sql"
if ! LC_ALL=C.UTF-8 isql-fb -q -ch WIN1254 -i "$tmp/create.sql" >"$tmp/isql.log" 2>&1 || [ ! -f "$database" ]; then
    cat "$tmp/isql.log" >&2
    echo "FAIL: isql-fb could not make the test database" >&2
    exit 1
fi
cp "$database" "$tmp/db/SERVER.FDB"

# The Windows side of tests/support/TestDatabase (the suites of tests/dbaccess
# and tests/import): one template per schema file of tests/fixtures, made as
# the Linux side makes its own (dialect 1, WIN1254, then gfix's asynchronous
# writes and no automatic sweep), as STEM.fdb; a test's fresh database is a
# copy of it.
mkdir -p "$tmp/templates"
for schema in "$root"/tests/fixtures/*.sql; do
    template="$tmp/templates/$(basename "$schema" .sql).fdb"
    {
        echo "SET SQL DIALECT 1;"
        echo "CREATE DATABASE '$template' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1254;"
        cat "$schema"
        echo "COMMIT;"
    } >"$tmp/template.sql"
    if ! LC_ALL=C isql-fb -q -b -i "$tmp/template.sql" >"$tmp/isql.log" 2>&1 ||
        ! LC_ALL=C gfix -write async "$template" >>"$tmp/isql.log" 2>&1 ||
        ! LC_ALL=C gfix -housekeeping 0 "$template" >>"$tmp/isql.log" 2>&1; then
        cat "$tmp/isql.log" >&2
        echo "FAIL: could not make the template database of $(basename "$schema")" >&2
        exit 1
    fi
done
# The demo pharmacy (scripts/generate-pharmacy.py), beside them.
if ! LC_ALL=C.UTF-8 python3 "$root/scripts/generate-pharmacy.py" --database "$tmp/templates/demo-pharmacy.fdb" \
    --lines 0 --known 0 >"$tmp/isql.log" 2>&1; then
    cat "$tmp/isql.log" >&2
    echo "FAIL: could not make the demo pharmacy" >&2
    exit 1
fi
export TESVIRA_WINDOWS_TEST_TEMPLATES="Z:${tmp//\//\\}\\templates"
export TESVIRA_WINDOWS_TEST_DATABASE="$database"
export ISC_USER=SYSDBA
export ISC_PASSWORD="wine-$RANDOM-$RANDOM"
loopback_server="${LOOPBACK_SERVER:-$root/build/tests/support/loopback_server}"
if [ -x "$loopback_server" ]; then
    coproc server { exec "$loopback_server" "$ISC_PASSWORD" 2>"$tmp/server.log"; }
    if read -r -t 60 -u "${server[0]}" line && [[ $line == port=* ]]; then
        export TESVIRA_WINDOWS_TEST_SERVER_DATABASE="127.0.0.1/${line#port=}:$tmp/db/SERVER.FDB"
        export TESVIRA_WINDOWS_TEST_SERVER_PORT="${line#port=}"
    else
        cat "$tmp/server.log" >&2
        echo "FAIL: the loopback server did not start" >&2
        exit 1
    fi
fi

# The servers of the suites of tests/dbaccess and tests/import
# (LoopbackServerWindows.cpp): one of their own that they may stop, kill and
# pause through its control port (loopback_server --control), so that no
# other program meets a server they left paused, and one whose SYSDBA has a
# password with Turkish letters. Each reads a pipe held open here, so it runs
# until it is stopped; every one started is stopped at the end.
suite_servers=()
# start_suite_server NAME PASSWORD [--control]: NAME's port in $tmp/NAME.port,
# its control port (with --control) in $tmp/NAME.control.
start_suite_server() {
    local name=$1 password=$2 control=${3:-} pid ready=port
    [ -n "$control" ] && ready=control
    mkfifo "$tmp/$name.in"
    exec {input}<>"$tmp/$name.in"
    # (Without TESVIRA_TEST_SERVER, which would make it stand for that one.)
    env -u TESVIRA_TEST_SERVER -u TESVIRA_TEST_SERVER_PASSWORD \
        "$loopback_server" $control "$password" <&"$input" >"$tmp/$name.out" 2>"$tmp/$name.log" &
    pid=$!
    suite_servers+=("$pid")
    for _ in $(seq 600); do
        grep -q "^$ready=" "$tmp/$name.out" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if ! sed -n 's/^port=//p' "$tmp/$name.out" | grep -q . ||
        { [ -n "$control" ] && ! grep -q '^control=' "$tmp/$name.out"; }; then
        cat "$tmp/$name.log" >&2
        echo "FAIL: the loopback server $name did not start" >&2
        exit 1
    fi
    sed -n 's/^port=//p' "$tmp/$name.out" >"$tmp/$name.port"
    sed -n 's/^control=//p' "$tmp/$name.out" >"$tmp/$name.control"
}
if [ -x "$loopback_server" ]; then
    suite_password="suites-$RANDOM-$RANDOM"
    start_suite_server suites "$suite_password" --control
    start_suite_server turkish "Şifre-ğüşİ"
fi
# suite_environment: the variables the suites' LoopbackServer reads.
suite_environment() {
    [ -f "$tmp/suites.port" ] || return 0
    echo "TESVIRA_TEST_SERVER=127.0.0.1/$(cat "$tmp/suites.port")"
    echo "TESVIRA_TEST_SERVER_PASSWORD=$suite_password"
    echo "TESVIRA_TEST_SERVER_CONTROL=$(cat "$tmp/suites.control")"
    echo "TESVIRA_TEST_SERVER_2=127.0.0.1/$(cat "$tmp/turkish.port")"
    echo "TESVIRA_TEST_SERVER_2_PASSWORD=Şifre-ğüşİ"
}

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
    if [[ $name == *_firebird_tests || $name == presenter_tests || $name == app_tests ]]; then
        # The passwords these suites send are their own (the client would
        # take ISC_USER and ISC_PASSWORD for one left out).
        mapfile -t servers < <(suite_environment)
        (cd "$tmp" && LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 env -u ISC_USER -u ISC_PASSWORD "${servers[@]}" \
            bash "$root/scripts/windows-run.sh" "$exe" --gtest_output="xml:Z:${xml//\//\\}" >"$tmp/$name.log" 2>&1)
    elif [ "$name" = own_prefix_windows_tests ]; then
        (cd "$tmp" && LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 run_in_own_prefix "$exe" \
            --gtest_output="xml:Z:${xml//\//\\}" >"$tmp/$name.log" 2>&1)
    else
        (cd "$tmp" && LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 bash "$root/scripts/windows-run.sh" "$exe" \
            --gtest_output="xml:Z:${xml//\//\\}" >"$tmp/$name.log" 2>&1)
    fi
    status=$?
    # Every failure with its message, and the summary (the lines of a Windows
    # program may end in CR LF).
    tr -d '\r' <"$tmp/$name.log" | grep -A8 ': Failure$'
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
# The console program tesvira.com itself, through windows-run.sh.
echo "== tesvira.com ($arch, Wine)"
bash "$root/tests/windows/console_program_test.sh" "$arch" "$tmp" >"$tmp/console.log" 2>&1
grep -A3 '^FAIL' "$tmp/console.log"
read -r p f < <(sed -n 's/^console program: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$tmp/console.log")
if [ -z "${p:-}" ]; then
    echo "FAIL: console_program_test.sh ended without its counts:" >&2
    tail -20 "$tmp/console.log" >&2
    broken=$((broken + 1))
else
    grep -E "^(PASS: differential|console program:)" "$tmp/console.log"
    passed=$((passed + p)) failed=$((failed + f))
fi

echo "Windows tests ($arch, Wine): $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$broken" -eq 0 ]
