#!/usr/bin/env bash
# The console program tesvira.com under Wine, through scripts/windows-run.sh,
# against databases made on the Linux side: the group listing (embedded, from
# a Wine drive path Z:\..., and over the loopback server), an import from a
# portable folder (summary line, journal in Raporlar\, the rows in the
# database), the program's folder (portable beside the .com; else
# Documents\Tesvira made with the Windows templates, inside a Wine prefix and
# a HOME of this test's own), the Turkish letters of redirected output (UTF-8
# bytes), the exit statuses, log-off (the hidden window's WM_QUERYENDSESSION
# and WM_ENDSESSION) and Ctrl+C during an import, and a differential run: one random list through
# the Linux program (build/src/tesvira) and the Windows program on copies of
# one database gives the same STOK and STOKFIYAT rows and the same counts.
#
#   tests/windows/console_program_test.sh ARCH TMPDIR
#
# Called by run_windows_tests.sh, which exports FIREBIRD_LOCK, ISC_USER,
# ISC_PASSWORD and, when the loopback server runs,
# TESVIRA_WINDOWS_TEST_SERVER_PORT. Prints "PASS: ..." or "FAIL: ..." per
# check and at the end "console program: N passed, M failed".
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
arch="$1"
tmp="$2/console"
program="$root/build-windows-$arch/src/tesvira.com"
linux_program="${TESVIRA_LINUX_PROGRAM:-$root/build/src/tesvira}"
mkdir -p "$tmp"
source "$root/tests/windows/checks.sh"
# contains NAME FILE TEXT
contains() {
    if grep -qF -- "$3" "$2"; then
        pass "$1"
    else
        fail "$1: no \"$3\" in:"
        sed 's/^/  | /' "$2" >&2
    fi
}
# run FOLDER ARGS...: tesvira.com (copied into FOLDER) with ARGS, stdout and
# stderr into FOLDER/out and FOLDER/err; the exit status in $status.
run() {
    local folder=$1
    shift
    cp "$program" "$folder/tesvira.com"
    (cd "$tmp" && LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 bash "$root/scripts/windows-run.sh" "$folder/tesvira.com" "$@" \
        >"$folder/out" 2>"$folder/err")
    status=$?
}
# make_database PATH: the pharmacy database and, with LIST, its list.
make_database() {
    python3 "$root/scripts/generate-pharmacy.py" --database "$1" ${2:+--list "$2"} --lines "${3:-40}" \
        --seed "${4:-1}" >/dev/null 2>"$tmp/generate.log" || {
        cat "$tmp/generate.log" >&2
        return 1
    }
}
# sql DATABASE QUERY: isql's rows, UTF-8.
sql() {
    printf 'SET LIST ON;\n%s;\n' "$2" | iconv -f UTF-8 -t CP1254 >"$tmp/query.sql"
    LC_ALL=C.UTF-8 isql-fb -q -ch WIN1254 -u SYSDBA -p "$ISC_PASSWORD" -i "$tmp/query.sql" "$1" 2>&1 | iconv -f CP1254 -t UTF-8
}
without_journal() { sed 's/ journal=.*//' "$1"; }

if [ ! -f "$program" ]; then
    fail "$program missing (bash scripts/build-windows.sh $arch)"
    echo "console program: $passed passed, $failed failed"
    exit 1
fi

database="$tmp/ECZANE.FDB"
make_database "$database" "" 10 3 || exit 1
password="$tmp/sifre.txt"
printf '%s\r\n' "$ISC_PASSWORD" >"$password"
groups=$'2\tÇOCUK MAMALARI\n5\tGIDA TAKVİYESİ\n1\tKAMU İLAÇ GRUBU\n3\tKOZMETİK ÜRÜNLER\n4\tMEDİKAL MALZEME'

# The groups, embedded from a drive path, in UTF-8 bytes on redirected output.
mkdir -p "$tmp/list-groups"
run "$tmp/list-groups" --list-groups --database "$(winpath "$database")" --password-file "$(winpath "$password")"
check "--list-groups (embedded, Z:\\ path): exit status" "$status" 0
check "--list-groups (embedded): the groups in UTF-8" "$(cat "$tmp/list-groups/out")" "$groups"

if [ -n "${TESVIRA_WINDOWS_TEST_SERVER_PORT:-}" ]; then
    server="127.0.0.1/$TESVIRA_WINDOWS_TEST_SERVER_PORT:"
    cp "$database" "$tmp/SERVER.FDB"
    run "$tmp/list-groups" --list-groups --database "$server$(winpath "$tmp/SERVER.FDB")" \
        --password-file "$(winpath "$password")"
    check "--list-groups (loopback server): exit status" "$status" 0
    check "--list-groups (loopback server): the groups" "$(cat "$tmp/list-groups/out")" "$groups"
fi

# Messages in Turkish, UTF-8 bytes when redirected, the usage error's status.
run "$tmp/list-groups" --bilinmeyen
check "unknown option: exit status 2" "$status" 2
check "unknown option: the message, UTF-8" "$(head -1 "$tmp/list-groups/err")" "tesvira: bilinmeyen seçenek: --bilinmeyen"
check "unknown option: nothing on standard output" "$(cat "$tmp/list-groups/out")" ""
run "$tmp/list-groups" --version
check "--version" "$(cat "$tmp/list-groups/out")" "tesvira 0.1"
run "$tmp/list-groups" --help
check "--help: exit status" "$status" 0
contains "--help: the Windows stop statuses" "$tmp/list-groups/out" "130 Ctrl+C, 131 Ctrl+Break, 129 konsol penceresi kapatıldı"
if grep -q "0600" "$tmp/list-groups/out"; then fail "--help names POSIX modes"; else pass "--help: no POSIX modes"; fi

# A failed attach names the path it tried (a Turkish folder name, as UTF-8).
run "$tmp/list-groups" --list-groups --database 'C:\Eczane Şubesi\YOK.FDB' --password-file "$(winpath "$password")"
check "a missing database: exit status 1" "$status" 1
contains "a missing database: the path tried is named" "$tmp/list-groups/err" 'C:\Eczane Şubesi\YOK.FDB'
check "a missing database: the report's title is the program's name alone" "$(head -c 9 "$tmp/list-groups/err")" "tesvira: "

# An import from a portable folder: tesvira.ini and KAMUSTOK.TXT beside the
# .com, the group by its name in another case, the journal in Raporlar\.
portable="$tmp/Taşınabilir"
mkdir -p "$portable"
make_database "$tmp/PORTABLE.FDB" "$portable/KAMUSTOK.TXT" 40 5 || exit 1
# The database in a folder with Turkish letters: the path travels as UTF-8.
mkdir -p "$tmp/Eczane Şubesi"
mv "$tmp/PORTABLE.FDB" "$tmp/Eczane Şubesi/PORTABLE.FDB"
portable_database="$tmp/Eczane Şubesi/PORTABLE.FDB"
# isql reads it through a name of ASCII letters.
ln -s "$tmp/Eczane Şubesi" "$tmp/eczane-subesi"
portable_query="$tmp/eczane-subesi/PORTABLE.FDB"
printf '\xEF\xBB\xBF[database]\r\npath=%s\r\n' "$(winpath "$portable_database")" >"$portable/tesvira.ini"
known=$(sql "$portable_query" "SELECT COUNT(*) AS N FROM STOK" | awk '/^N /{print $2}')
in_group="SELECT COUNT(*) AS N FROM STOK S JOIN STOKGRUP G ON G.KAYNO = S.STOKGRUP WHERE G.ADI = 'KOZMETİK ÜRÜNLER'"
known_in_group=$(sql "$portable_query" "$in_group" | awk '/^N /{print $2}')
priced_before=$(sql "$portable_query" "SELECT COUNT(DISTINCT SKOD) AS N FROM STOKFIYAT" | awk '/^N /{print $2}')
run "$portable" --import --group "kozmetik ürünler" --password-file "$(winpath "$password")"
check "--import (portable): exit status" "$status" 0
summary=$(without_journal "$portable/out")
check "--import (portable): the summary" "$summary" \
    "added=20 known=20 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=40"
journal=$(sed -n 's/.* journal=//p' "$portable/out")
case "$journal" in
"$(winpath "$portable")\\Raporlar\\KAMUSTOK-"*.csv) pass "--import (portable): the journal in Raporlar\\ beside the list" ;;
*) fail "--import (portable): journal=$journal" ;;
esac
journals=("$portable"/Raporlar/KAMUSTOK-*.csv)
if [ -f "${journals[0]}" ] && [ "$(grep -c . "${journals[0]}")" -ge 21 ]; then
    pass "--import (portable): the journal has a row per card"
else
    fail "--import (portable): no journal with 20 rows in $portable/Raporlar"
fi
check "--import (portable): the new cards in the group asked" \
    "$(sql "$portable_query" "$in_group" | awk '/^N /{print $2}')" $((known_in_group + 20))
check "--import (portable): every card and only them" \
    "$(sql "$portable_query" "SELECT COUNT(*) AS N FROM STOK" | awk '/^N /{print $2}')" $((known + 20))
check "--import (portable): a price per new card" \
    "$(sql "$portable_query" "SELECT COUNT(DISTINCT SKOD) AS N FROM STOKFIYAT" | awk '/^N /{print $2}')" \
    $((priced_before + 20))
# The list beside the .com alone (no tesvira.ini) keeps the folder portable:
# without path= the database is C:\KOVRANT\DATABASE\ECZANE.FDB, and the
# refusal names it.
rm "$portable/tesvira.ini"
run "$portable" --list-groups --password-file "$(winpath "$password")"
check "list alone beside the .com: exit status 1 (no database there)" "$status" 1
contains "list alone beside the .com: the default path is tried" "$portable/err" 'C:\KOVRANT\DATABASE\ECZANE.FDB'
if [ ! -e "$portable/OKUBENI.txt" ]; then pass "portable: no files written beside the .com"; else fail "portable: OKUBENI.txt written"; fi

# Installed: nothing beside the .com, so Documents\Tesvira, made with the
# Windows templates, in a prefix and a home of this test's own (Wine links
# Documents into HOME when it makes a prefix).
installed="$tmp/kurulu"
mkdir -p "$installed" "$tmp/home"
(export WINEPREFIX="$tmp/prefix" HOME="$tmp/home"
    run "$installed" --list-groups --database "$(winpath "$database")" --password-file "$(winpath "$password")"
    echo "$status" >"$installed/status")
check "installed: exit status" "$(cat "$installed/status")" 0
check "installed: the groups" "$(cat "$installed/out")" "$groups"
ini=$(find -L "$tmp/prefix" "$tmp/home" -path '*/Tesvira/tesvira.ini' 2>/dev/null | head -1)
if [ -n "$ini" ]; then
    pass "installed: Documents\\Tesvira\\tesvira.ini made ($ini)"
    check "installed: tesvira.ini starts with a UTF-8 byte-order mark" "$(head -c 3 "$ini" | od -An -tx1 | tr -d ' ')" efbbbf
    check "installed: tesvira.ini has no bare LF" "$(tr -d '\r' <"$ini" | wc -c)" $(($(wc -c <"$ini") - $(grep -c '' "$ini")))
    contains "installed: tesvira.ini names the default path" "$ini" 'C:\KOVRANT\DATABASE\ECZANE.FDB'
    if [ -f "$(dirname "$ini")/OKUBENI.txt" ]; then pass "installed: OKUBENI.txt made"; else fail "installed: no OKUBENI.txt"; fi
else
    fail "installed: no Tesvira\\tesvira.ini under the test's prefix or home"
fi
if [ ! -e "$installed/tesvira.ini" ]; then pass "installed: nothing written beside the .com"; else fail "installed: tesvira.ini beside the .com"; fi

# The password in Credential Manager, in the test's own prefix: --set-password
# stores it, the server accepts it without a password file, --forget-password
# removes it, and a second one finds none.
credentials="$tmp/kimlik"
mkdir -p "$credentials"
(export WINEPREFIX="$tmp/prefix" HOME="$tmp/home"
    printf '%s\n' "$ISC_PASSWORD" >"$credentials/typed"
    run "$credentials" --set-password <"$credentials/typed"
    echo "$status $(cat "$credentials/out" "$credentials/err")" >"$credentials/set"
    if [ -n "${server:-}" ]; then
        run "$credentials" --list-groups --database "$server$(winpath "$tmp/SERVER.FDB")" </dev/null
        echo "$status" >"$credentials/used"
        cp "$credentials/out" "$credentials/used.out"
    fi
    run "$credentials" --forget-password </dev/null
    echo "$status $(cat "$credentials/out" "$credentials/err")" >"$credentials/forget"
    run "$credentials" --forget-password </dev/null
    echo "$status $(cat "$credentials/out" "$credentials/err")" >"$credentials/again")
check "Credential Manager: --set-password stores it" "$(cat "$credentials/set")" \
    "0 tesvira: SYSDBA şifresi kimlik deposuna kaydedildi (hizmet Tesvira)"
if [ -n "${server:-}" ]; then
    check "Credential Manager: the server takes the stored password: exit status" "$(cat "$credentials/used")" 0
    check "Credential Manager: the server takes the stored password: the groups" "$(cat "$credentials/used.out")" "$groups"
fi
check "Credential Manager: --forget-password removes it" "$(cat "$credentials/forget")" \
    "0 tesvira: SYSDBA şifresi kimlik deposundan silindi (hizmet Tesvira)"
check "Credential Manager: a second --forget-password finds none" "$(cat "$credentials/again")" \
    "0 tesvira: kimlik deposunda kayıtlı SYSDBA şifresi yok (hizmet Tesvira); silinecek bir şey yok"

# Log-off during an import, as a console program with user32 hears of it:
# session_ender.exe starts tesvira.com, waits for its hidden window and sends
# it WM_QUERYENDSESSION, then WM_ENDSESSION. The request comes before the
# first line: the run stops there, writes its journal's stop row and its
# summary, and ends with 143 before WM_ENDSESSION returns. Then Ctrl+C
# pressed in tesvira.com's own console: the same, with 130. In the test's
# own prefix, with Wine's null window driver (a window, and a console of its
# own, need one; no display).
ending="$tmp/oturum"
mkdir -p "$ending"
make_database "$ending/ECZANE.FDB" "$ending/KAMUSTOK.TXT" 40 9 || exit 1
printf '[database]\r\npath=%s\r\n' "$(winpath "$ending/ECZANE.FDB")" >"$ending/tesvira.ini"
cards_before=$(sql "$ending/ECZANE.FDB" "SELECT COUNT(*) AS N FROM STOK" | awk '/^N /{print $2}')
case "$arch" in
x86_64) wine=/usr/lib/wine/wine64 ;;
*) wine=/usr/lib/wine/wine ;;
esac
(export WINEPREFIX="$tmp/prefix" HOME="$tmp/home" WINEDEBUG=-all
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    # Beside tesvira.com, so that the bridge's placeholder lands there too.
    cp "$root/build-windows-$arch/windows-tests/session_ender.exe" "$ending/session_ender.exe"
    cp "$program" "$ending/tesvira.com"
    cd "$tmp" || exit 1
    for how in logoff ctrl-c; do
        LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 bash "$root/scripts/windows-run.sh" "$ending/session_ender.exe" "$how" \
            "$(winpath "$ending/$how.txt")" "$(winpath "$ending/tesvira.com")" --import --group 1 \
            --password-file "$(winpath "$password")" >"$ending/$how.out" 2>"$ending/$how.err"
        echo $? >"$ending/$how.status"
    done)
stopped="added=0 known=0 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=0"
check "Ctrl+C: session_ender.exe ran" "$(cat "$ending/ctrl-c.status")" 0
check "Ctrl+C: the run stopped with 130" "$(cat "$ending/ctrl-c.txt" 2>/dev/null)" "status=130"
check "Ctrl+C: the summary of a run that stopped" "$(without_journal "$ending/ctrl-c.out")" "$stopped"
check "log-off: session_ender.exe ran" "$(cat "$ending/logoff.status")" 0
check "log-off: agreed to, held until the end, 143" "$(cat "$ending/logoff.txt" 2>/dev/null)" "agreed=1 held=1 status=143"
check "log-off: the summary of a run that stopped" "$(without_journal "$ending/logoff.out")" "$stopped"
for request in WM_QUERYENDSESSION CTRL_C_EVENT; do
    if grep -qs "$request" "$ending"/Raporlar/KAMUSTOK-*.csv; then
        pass "the journal's stop row names $request"
    else
        fail "no journal row naming $request in $ending/Raporlar"
    fi
done
check "log-off: no card added" "$(sql "$ending/ECZANE.FDB" "SELECT COUNT(*) AS N FROM STOK" | awk '/^N /{print $2}')" \
    "$cards_before"

# The differential run: one random list, copies of one database, the Linux
# program and the Windows one.
seed=$((RANDOM % 10000 + 1))
lines=$((RANDOM % 150 + 50))
mkdir -p "$tmp/linux" "$tmp/windows" "$tmp/linux-home"
make_database "$tmp/DIFF.FDB" "$tmp/linux/KAMUSTOK.TXT" "$lines" "$seed" || exit 1
cp "$tmp/linux/KAMUSTOK.TXT" "$tmp/windows/KAMUSTOK.TXT"
cp "$tmp/DIFF.FDB" "$tmp/linux/DIFF.FDB"
cp "$tmp/DIFF.FDB" "$tmp/windows/DIFF.FDB"
printf '%s\n' "$ISC_PASSWORD" >"$tmp/linux-password"
chmod 600 "$tmp/linux-password"
if [ -x "$linux_program" ]; then
    (cd "$tmp" && HOME="$tmp/linux-home" LC_ALL=tr_TR.UTF-8 QT_QPA_PLATFORM=offscreen "$linux_program" --import \
        --group "Gıda Takviyesi" --list "$tmp/linux/KAMUSTOK.TXT" --database "$tmp/linux/DIFF.FDB" \
        --password-file "$tmp/linux-password" >"$tmp/linux/out" 2>"$tmp/linux/err")
    linux_status=$?
    run "$tmp/windows" --import --group "Gıda Takviyesi" --list "$(winpath "$tmp/windows/KAMUSTOK.TXT")" \
        --database "$(winpath "$tmp/windows/DIFF.FDB")" --password-file "$(winpath "$password")"
    check "differential (seed $seed, $lines lines): exit statuses" "$status" "$linux_status"
    check "differential: the summary counts" "$(without_journal "$tmp/windows/out")" "$(without_journal "$tmp/linux/out")"
    rows="SELECT SKOD, BARKOD1, BARKOD2, STOKADI, STOKGRUP, RECTIP, HESTIP, MIADTAKIP, KDVOR, KAROR, SATIS, FIYAT FROM STOK ORDER BY SKOD"
    prices="SELECT KAYNO, SKOD, TARIH, ESKIFIYAT, YENIFIYAT, ARTIS FROM STOKFIYAT ORDER BY KAYNO"
    sql "$tmp/linux/DIFF.FDB" "$rows" >"$tmp/linux/stok"
    sql "$tmp/windows/DIFF.FDB" "$rows" >"$tmp/windows/stok"
    sql "$tmp/linux/DIFF.FDB" "$prices" >"$tmp/linux/fiyat"
    sql "$tmp/windows/DIFF.FDB" "$prices" >"$tmp/windows/fiyat"
    if [ -s "$tmp/linux/stok" ] && cmp -s "$tmp/linux/stok" "$tmp/windows/stok"; then
        pass "differential: the same STOK rows ($(grep -c '^SKOD' "$tmp/linux/stok") cards)"
    else
        fail "differential: STOK rows differ"
        diff "$tmp/linux/stok" "$tmp/windows/stok" | head -20 >&2
    fi
    if [ -s "$tmp/linux/fiyat" ] && cmp -s "$tmp/linux/fiyat" "$tmp/windows/fiyat"; then
        pass "differential: the same STOKFIYAT rows ($(grep -c '^KAYNO' "$tmp/linux/fiyat") prices)"
    else
        fail "differential: STOKFIYAT rows differ"
        diff "$tmp/linux/fiyat" "$tmp/windows/fiyat" | head -20 >&2
    fi
else
    fail "differential: the Linux program $linux_program is missing (cmake --build build)"
fi

echo "console program: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
