#!/usr/bin/env bash
# A Windows program built here reaches a real Firebird under Wine through the
# test-only fbclient.dll: tests/windows/fbclient_probe, run by
# scripts/windows-run.sh under the Turkish locale, reads a WIN1254 text, a
# NUMERIC(15,2) and a date from a dialect 1 database (made with isql-fb),
# embedded (a Linux path, a Wine drive path, a drive path through a folder with
# Turkish letters in its name) and through a private loopback server (Linux
# path and drive path after host/port), and gets the client's message for a
# failing statement, and its shutdown callback is asked when it ends the
# library; it writes, reads back and deletes a row with a text blob
# and a date it encoded.
#
#   tests/windows/bridge_test.sh [ARCH...]     ARCH: i686 (default), x86_64
#
# Builds the probe and the bridge of tests/windows for each ARCH into
# build-windows-ARCH first (the windows-ARCH preset: mingw-w64, winegcc); the
# server is build/tests/support/loopback_server, or
# $LOOPBACK_SERVER (cmake --preset default && cmake --build build --target
# loopback_server). Prints how long each step takes.
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(i686)
loopback_server="${LOOPBACK_SERVER:-$root/build/tests/support/loopback_server}"
if [ ! -x "$loopback_server" ]; then
    echo "FAIL: no $loopback_server (cmake --preset default && cmake --build build --target loopback_server)" >&2
    exit 1
fi

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f s", b - a }'; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tesvira-wine-XXXXXX") || exit 1
cleanup() {
    if [ -n "${server_PID:-}" ]; then
        kill "$server_PID" 2>/dev/null || true
        wait "$server_PID" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
# Every engine of this test (isql's, the probe's) keeps its locks here.
export FIREBIRD_LOCK="$tmp/lock"
mkdir -p "$FIREBIRD_LOCK" "$tmp/db"

# The database: dialect 1 like the pharmacy's, WIN1254 texts.
database="$tmp/db/ECZANE.FDB"
{
    echo "SET SQL DIALECT 1;"
    echo "CREATE DATABASE '$database' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1254;"
    echo "CREATE TABLE URUN (ID INTEGER NOT NULL PRIMARY KEY, ADI VARCHAR(40), FIYAT NUMERIC(15,2), TARIH DATE);"
    echo "INSERT INTO URUN VALUES (1, 'ŞşİıĞğ', 1234.56, '2024-02-29 13:45:12');"
    echo "INSERT INTO URUN VALUES (2, 'Başka', 0.05, '2000-01-01 00:00:00');"
    echo "CREATE TABLE PROBE_NOTU (ID INTEGER NOT NULL PRIMARY KEY, METIN BLOB SUB_TYPE TEXT, ZAMAN DATE);"
    echo "COMMIT;"
} | iconv -f UTF-8 -t CP1254 >"$tmp/create.sql"
start=$(now)
if ! LC_ALL=C.UTF-8 isql-fb -q -ch WIN1254 -i "$tmp/create.sql" >"$tmp/isql.log" 2>&1 || [ ! -f "$database" ]; then
    cat "$tmp/isql.log" >&2
    echo "FAIL: isql-fb could not make the database" >&2
    exit 1
fi
echo "database made: $(since "$start")"
# The same file in a folder whose name has Turkish letters (ANSI code page 1254).
turkish_dir="$tmp/Şişli Eczanesi"
mkdir -p "$turkish_dir" && cp "$database" "$turkish_dir/ECZANE.FDB"

# The private server; it stops when this script ends.
export ISC_USER=SYSDBA
export ISC_PASSWORD="wine-$RANDOM-$RANDOM"
start=$(now)
coproc server { exec "$loopback_server" "$ISC_PASSWORD" 2>"$tmp/server.log"; }
if ! read -r -t 60 -u "${server[0]}" line || [[ $line != port=* ]]; then
    cat "$tmp/server.log" >&2
    echo "FAIL: the loopback server did not start" >&2
    exit 1
fi
port=${line#port=}
echo "loopback server on port $port: $(since "$start")"

drive() { printf 'Z:%s' "${1//\//\\}"; }

passed=0 failed=0
# check NAME OUTPUT EXPECTED-LINE...: every expected line is in the output.
check() {
    local name="$1" output="$2" missing=()
    shift 2
    for expected in "$@"; do
        grep -qxF -- "$expected" <<<"$output" || missing+=("$expected")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        passed=$((passed + 1))
        echo "ok: $name"
    else
        failed=$((failed + 1))
        echo "FAIL: $name: missing $(printf "'%s' " "${missing[@]}")" >&2
        echo "$output" | sed 's/^/    /' >&2
    fi
}

query="SELECT ADI, FIYAT, TARIH FROM URUN WHERE ID = ?"
row=("ADI=ŞşİıĞğ" "FIYAT=1234.56" "TARIH=2024-02-29 13:45:12" "rows=1" "dialect=1" "error_sqlcode=-204"
    "shutdown=0 callback_calls=1 reason=-3")
for arch in "${archs[@]}"; do
    build="$root/build-windows-$arch"
    start=$(now)
    # A tree that tests/windows alone was configured in before it became part
    # of the project's Windows build (the windows-ARCH presets).
    if [ -f "$build/CMakeCache.txt" ] && grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$root/tests/windows" "$build/CMakeCache.txt"; then
        rm -rf "$build"
    fi
    if ! { (cd "$root" && cmake --preset "windows-$arch") >"$tmp/configure.log" 2>&1 &&
        cmake --build "$build" -j "${TESVIRA_BUILD_JOBS:-6}" --target fbclient_probe fbclient_bridge >"$tmp/build.log" 2>&1; }; then
        cat "$tmp/configure.log" "$tmp/build.log" >&2
        failed=$((failed + 1))
        echo "FAIL: $arch: the probe and the bridge did not build" >&2
        continue
    fi
    echo "$arch: probe and bridge built: $(since "$start")"
    probe="$build/tests/windows/fbclient_probe.exe"
    run() { LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 "$root/scripts/windows-run.sh" "$probe" "$@" 2>&1; }

    # The first run makes the Wine prefix when there is none yet.
    start=$(now)
    output=$(run "$database")
    echo "$arch: first run (and the prefix, if it was missing): $(since "$start")"
    check "$arch embedded, Linux path, RDB\$DATABASE" "$output" "rows=1" "error_sqlcode=-204" \
        "error_message=Dynamic SQL Error / SQL error code = -204 / Table unknown / YOK_BOYLE_BIR_TABLO / At line 1, column 15"
    grep -qx 'RDB\$RELATION_ID=[0-9]*' <<<"$output" || {
        failed=$((failed + 1))
        echo "FAIL: $arch: no RDB\$RELATION_ID in: $output" >&2
    }

    cases=(
        "embedded, Linux path|$database"
        "embedded, drive path|$(drive "$database")"
        "embedded, drive path with Turkish letters|$(drive "$turkish_dir/ECZANE.FDB")"
        "server, Linux path|127.0.0.1/$port:$database"
        "server, drive path|127.0.0.1/$port:$(drive "$database")"
    )
    for entry in "${cases[@]}"; do
        name=${entry%%|*} target=${entry#*|}
        start=$(now)
        output=$(run "$target" "$query" 1)
        echo "$arch: $name: $(since "$start")"
        check "$arch $name" "$output" "${row[@]}"
    done

    # Blob segments, a date encoded on the Windows side, execute2, execute
    # immediate, commit and rollback retaining.
    written=("write_blob=Çalışma notu: ŞşİıĞğÇalışma notu: ŞşİıĞğ" "write_time=2024-02-29 13:45:12")
    for target in "$database" "127.0.0.1/$port:$(drive "$database")"; do
        start=$(now)
        output=$(run --write "$target" "$query" 1)
        echo "$arch: write round trip, $target: $(since "$start")"
        check "$arch write round trip, $target" "$output" "${row[@]}" "${written[@]}"
    done

    # A wrong password over the server: the client's message, no row.
    output=$(ISC_PASSWORD=wrong run "127.0.0.1/$port:$database" "$query" 1)
    check "$arch server, wrong password" "$output" \
        "fbclient_probe: isc_attach_database failed (sqlcode -902): Your user name and password are not defined. Ask your database administrator to set up a Firebird login."
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
