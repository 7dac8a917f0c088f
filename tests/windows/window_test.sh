#!/usr/bin/env bash
# Tesvira's window, tesvira.exe, under Wine on a private Xvfb display, driven
# from a second program as a user would (window_driver.exe, tests/windows/
# window/): at 96, 120 and 144 DPI its frame, client area, place, fonts, tab
# order and that no text is cut off; start-up against a database (the first
# group shown); "Güncelle" with the list missing and with no group chosen;
# the chooser's Turkish type-ahead and Delete; a failed start-up, after which
# "Güncelle" and Ctrl+R connect first; a whole import through the tests'
# client bridge with the boxes of refused cards and prices and the final box,
# whose rows are compared with what the Linux command line adds on a copy of
# the same database; the stop question when the window is closed during a
# run; the password dialog against the loopback server. Screenshots of the
# window and of its final box go to build-windows-ARCH/window-screenshots/.
#
#   tests/windows/window_test.sh [ARCH]      ARCH: i686 (default), x86_64
#
# Builds nothing: scripts/build-windows.sh ARCH and the Linux build (build/)
# first; TESVIRA_WINDOW_PROGRAM names another window program to drive. Prints "PASS: ..." or "FAIL: ..." per check and at the end
# "Window tests (ARCH, Wine): N passed, M failed"; fails when a check fails.
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
arch="${1:-i686}"
build="$root/build-windows-$arch"
program="${TESVIRA_WINDOW_PROGRAM:-$build/src/tesvira.exe}"
console_program="$build/src/tesvira.com"
driver="$build/windows-tests/window_driver.exe"
linux_program="${TESVIRA_LINUX_PROGRAM:-$root/build/src/tesvira}"
loopback_server="${LOOPBACK_SERVER:-$root/build/tests/support/loopback_server}"
shots="$build/window-screenshots"
case "$arch" in
x86_64) winearch=win64 wine=/usr/lib/wine/wine64 ;;
*) winearch=win32 wine=/usr/lib/wine/wine ;;
esac
started=$(date +%s)
source "$root/tests/windows/checks.sh"
finish() {
    echo "Window tests ($arch, Wine): $passed passed, $failed failed ($(($(date +%s) - started)) s)"
    [ "$failed" -eq 0 ]
    exit
}
for file in "$program" "$console_program" "$driver" "$build/windows-tests/window_driver_hook.dll"; do
    [ -f "$file" ] || {
        fail "$file missing (bash scripts/build-windows.sh $arch)"
        finish
    }
done
for tool in Xvfb import isql-fb python3; do
    command -v "$tool" >/dev/null || {
        fail "$tool missing (bash scripts/install-deps.sh)"
        finish
    }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tesvira-window-tests-XXXXXX") || exit 1
xvfb_pid="" server_pid="" window_pid=""
cleanup() {
    [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
    # Only this prefix's Wine processes, which this script started.
    [ -n "${WINEPREFIX:-}" ] && /usr/lib/wine/wineserver -k 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

# A display of our own: Xvfb takes the first free number and writes it.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || {
    cat "$tmp/xvfb.log" >&2
    fail "Xvfb did not start"
    finish
}
export DISPLAY=":$(cat "$tmp/display")"
export LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 WINEDEBUG=-all

# The prefix: made once per build tree and marked as ours (windows-run.sh then
# puts the bridge's placeholder in its system folder), with a virtual desktop
# (no window manager here: without it windows have no frame) and Wine's own
# fonts (Tahoma, MS Sans Serif; Debian's Wine does not find them by itself).
export WINEPREFIX="$root/build-wine/$winearch-window-tests"
mkdir -p "$(dirname "$WINEPREFIX")"
(
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ ! -f "$WINEPREFIX/.tesvira-window-prefix" ]; then
        rm -rf "$WINEPREFIX"
        WINEARCH=$winearch WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >/dev/null 2>&1
        "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d tests /f >/dev/null 2>&1
        "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v tests /d 1024x700 /f >/dev/null 2>&1
        /usr/lib/wine/wineserver -w
        cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
        touch "$WINEPREFIX/.tesvira-prefix" "$WINEPREFIX/.tesvira-window-prefix"
    fi
)
# A program that crashes ends (and its case fails) instead of waiting in
# Wine's debugger.
"$wine" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1
# The Wine processes of earlier runs in this prefix, which would keep the
# former DPI.
/usr/lib/wine/wineserver -k 2>/dev/null
/usr/lib/wine/wineserver -w 2>/dev/null

# Every engine of this run keeps its locks in a folder of its own.
export FIREBIRD_LOCK="$tmp/lock"
mkdir -p "$FIREBIRD_LOCK"
export ISC_USER=SYSDBA
server_password="fenster-$RANDOM-$RANDOM"

drive() { "$wine" "$driver" "$@" 2>/dev/null; }
# field KEY: the value of KEY= in the driver's last output ($out)
field() { sed -n "s/^$1=//p" <<<"$out" | head -1; }
# sql DATABASE QUERY: isql's rows, UTF-8.
sql() {
    printf 'SET LIST ON;\n%s;\n' "$2" | iconv -f UTF-8 -t CP1254 >"$tmp/query.sql"
    LC_ALL=C.UTF-8 isql-fb -q -ch WIN1254 -u SYSDBA -p "$server_password" -i "$tmp/query.sql" "$1" 2>&1 |
        iconv -f CP1254 -t UTF-8
}
count() { sql "$1" "SELECT COUNT(*) AS N FROM $2" | awk '/^N /{print $2}'; }
# make_database PATH [LIST LINES SEED KNOWN]: the pharmacy database and its list.
make_database() {
    python3 "$root/scripts/generate-pharmacy.py" --database "$1" ${2:+--list "$2"} --lines "${3:-10}" \
        --seed "${4:-1}" ${5:+--known "$5"} >/dev/null 2>"$tmp/generate.log" || {
        cat "$tmp/generate.log" >&2
        fail "generate-pharmacy.py could not make $1"
        finish
    }
}
# ini FOLDER DATABASE: FOLDER's tesvira.ini (UTF-8 with byte-order mark, CR
# LF, as Notepad writes it) naming DATABASE.
ini() { printf '\xEF\xBB\xBF[database]\r\npath=%s\r\n' "$2" >"$1/tesvira.ini"; }
# app FOLDER DATABASE: a portable folder: tesvira.exe and its tesvira.ini.
app() {
    mkdir -p "$1"
    cp "$program" "$1/tesvira.exe"
    ini "$1" "$2"
}
# start FOLDER: its tesvira.exe, without a password in its environment (the
# bridge's Linux client would take ISC_PASSWORD), until its window shows.
start() {
    (cd "$1" && exec env -u ISC_PASSWORD bash "$root/scripts/windows-run.sh" "$1/tesvira.exe" \
        >"$1/window.log" 2>&1) &
    window_pid=$!
    if ! drive wait-window 60 >/dev/null; then
        fail "$2: the window did not show"
        tail -5 "$1/window.log" >&2
        return 1
    fi
}
# end NAME: closes the window (its close button) and waits for the
# program's end.
end() {
    drive close >/dev/null
    if ! drive wait-gone 20 >/dev/null; then
        fail "$1: the program did not end after its window was closed"
    fi
    ended
}
# ended: the program started last has ended, or is ended now.
ended() {
    [ -n "$window_pid" ] || return 0
    drive wait-gone 5 >/dev/null || kill_window
    { wait "$window_pid"; } 2>/dev/null
    window_pid=""
}
# kill_window: ends the program started last at once, as Windows does after
# WM_ENDSESSION.
kill_window() { { kill -KILL "$window_pid" && wait "$window_pid"; } 2>/dev/null; }
# box NAME TITLE [TEXT]: waits for a box, checks its title and text (\r for
# a carriage return), leaves the driver's output in $out.
box() {
    out=$(drive wait-box 60)
    if [ $? -ne 0 ]; then
        fail "$1: no box"
        return 1
    fi
    check "$1: the box's title" "$(field title)" "$2"
    [ $# -lt 3 ] || check "$1: the box's text" "$(field text)" "$3"
}
# answer NAME BUTTON [TEXT]: presses BUTTON of the open box.
answer() {
    out=$(drive answer "$2" ${3+"$3"})
    [ $? -eq 0 ] || fail "$1: the box did not close ($out)"
}
# driver_checks NAME COMMAND...: the driver's PASS/FAIL lines, counted.
driver_checks() {
    local name=$1 line
    shift
    while IFS= read -r line; do
        case "$line" in
        PASS:*) pass "${line#PASS: }" ;;
        FAIL:*) fail "${line#FAIL: }" ;;
        face=*) echo "$name: the window's font is ${line#face=}" ;;
        esac
    done < <(drive "$@")
}
# screenshot NAME: the virtual desktop as NAME.png, and the window alone (its
# frame, and the open box over it) as NAME-window.png.
screenshot() {
    local x y w h
    mkdir -p "$shots"
    import -window root -crop 1024x700+0+0 +repage "$shots/$1.png" 2>/dev/null || fail "screenshot $1"
    read -r x y w h < <(drive rect) || return
    convert "$shots/$1.png" -crop "${w}x${h}+${x}+${y}" +repage "$shots/$1-window.png" 2>/dev/null
}

database="$tmp/ECZANE.FDB"
make_database "$database"
cp "$database" "$tmp/SERVER.FDB"
first_group="ÇOCUK MAMALARI"
# The program's title: its file's name up to the first dot, the letters
# after the first in lower case.
report_title=tesvira

# ---- The window at 96, 120 and 144 DPI -----------------------------------
for dpi in 96 120 144; do
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    # Start-up against a database, and a short run.
    folder="$tmp/dpi-$dpi"
    mkdir -p "$folder"
    make_database "$tmp/DPI-$dpi.FDB" "$folder/KAMUSTOK.TXT" 8 "$dpi" 3
    app "$folder" "$(winpath "$tmp/DPI-$dpi.FDB")"
    if start "$folder" "$dpi DPI"; then
        if drive wait-text 1003 30 "$first_group" >/dev/null; then
            pass "$dpi DPI: start-up against a database shows the first group, $first_group"
        else
            fail "$dpi DPI: start-up: the chooser shows \"$(drive state | sed -n 's/^chooser=//p')\", not $first_group"
        fi
        driver_checks "$dpi DPI" check-window "$dpi"
        if [ "$dpi" = 96 ]; then
            # The installer refuses while this marker is held (installer_test.sh).
            held=no
            "$wine" "$build/windows-tests/running_holder.exe" --held && held=yes
            check "the window holds the running marker while it runs" "$held" yes
        fi
        screenshot "window-$dpi-dpi"
        # A run: the status line and the counts beside it.
        drive press 1005
        if box "$dpi DPI: a run" "Bilgi"; then
            out=$(drive state)
            check "$dpi DPI: the status after the run" "$(field status)" "İşlem Tamamlandı"
            check "$dpi DPI: the counts after the run" "$(field counts)" "8 Satır, 5 Kart"
            driver_checks "$dpi DPI" check-texts "$dpi"
            screenshot "final-box-$dpi-dpi"
            answer "$dpi DPI: the final box" ok
        fi
        ended
    fi
    # A failed start-up put right: "Güncelle" connects and the longest status
    # text shows.
    folder="$tmp/dpi-$dpi-failed"
    app "$folder" "$(winpath "$tmp/YOK/ECZANE.FDB")"
    if start "$folder" "$dpi DPI, failed start-up"; then
        drive wait-box 60 >/dev/null && answer "$dpi DPI: the start-up's report" ok
        ini "$folder" "$(winpath "$database")"
        drive press 1005
        if drive wait-text 1006 30 "Bağlantı Kuruldu: Ürün Grubunu Kontrol Edip Güncelle'ye Tekrar Basınız" >/dev/null; then
            driver_checks "$dpi DPI" check-texts "$dpi"
        else
            fail "$dpi DPI: after a failed start-up \"Güncelle\" did not connect"
        fi
        end "$dpi DPI, failed start-up"
    fi
    /usr/lib/wine/wineserver -k 2>/dev/null
    /usr/lib/wine/wineserver -w 2>/dev/null
done
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
/usr/lib/wine/wineserver -k 2>/dev/null
/usr/lib/wine/wineserver -w 2>/dev/null

# ---- "Güncelle" without the list, without a group; the type-ahead -----------
folder="$tmp/no-list"
app "$folder" "$(winpath "$database")"
if start "$folder" "no list"; then
    drive wait-text 1003 30 "$first_group" >/dev/null
    drive press 1005
    if box "Güncelle without KAMUSTOK.TXT" "Dikkat" "KAMUSTOK.TXT Dosyası Programın Çalıştığı Klasörde Olmalıdır"; then
        check "the shared message box: no icon" "$(field icon)" no
        check "the shared message box: OK alone" "$(field buttons | sed 's/:[^,]*//g')" 1
        check "the shared message box: owned by the window" "$(field owner)" main
        check "the shared message box: the window disabled while it shows" "$(field main-enabled)" no
        answer "the list's box" ok
        check "the shared message box: the focus back in the window" "$(field focus)" main
    fi
    out=$(drive state)
    check "without the list: the status line unchanged" "$(field status)" ""
    check "without the list: \"Güncelle\" enabled again" "$(field update)" enabled

    # The Turkish type-ahead: "kamu i" is "KAMU İ", the untyped rest shown.
    drive type "kamu i"
    if drive wait-text 1003 10 "KAMU İLAÇ GRUBU" >/dev/null; then
        pass "type-ahead: \"kamu i\" chooses KAMU İLAÇ GRUBU (Turkish case)"
    else
        fail "type-ahead: \"kamu i\" gives \"$(drive state | sed -n 's/^chooser=//p')\""
    fi
    drive key enter
    # With the list closed Up and Down choose without opening it; Right opens
    # it; Escape closes it and keeps the choice.
    chooser_step() { # chooser_step NAME KEY TEXT LIST
        drive key "$2"
        if drive wait-text 1003 10 "$3" >/dev/null; then
            out=$(drive state)
            check "$1: the list $4" "$(field list)" "$4"
        else
            fail "$1: the chooser shows \"$(drive state | sed -n 's/^chooser=//p')\", not $3"
        fi
    }
    chooser_step "Down in the chooser chooses the next group" down "KOZMETİK ÜRÜNLER" closed
    chooser_step "Up in the chooser chooses the previous group" up "KAMU İLAÇ GRUBU" closed
    chooser_step "Right opens the list" right "KAMU İLAÇ GRUBU" open
    chooser_step "Escape closes the list and keeps the choice" escape "KAMU İLAÇ GRUBU" closed
    drive press 1004
    ok=0
    for _ in $(seq 20); do
        out=$(drive state)
        [ "$(field list)" = open ] && ok=1 && break
        sleep 0.25
    done
    check "the magnifying-glass button opens the list" "$ok" 1
    chooser_step "Escape closes the list the button opened" escape "KAMU İLAÇ GRUBU" closed
    drive key delete
    if drive wait-text 1003 10 "" >/dev/null; then pass "Delete empties the chooser"; else fail "Delete: the chooser keeps its text"; fi
    drive press 1005
    box "Güncelle with no group chosen" "Hata" "Ürün Grubu Seçilmemiş" && answer "no group" ok
    end "no list"
fi

# ---- A failed start-up: "Güncelle" connects first, then Ctrl+R ------------
folder="$tmp/failed-start"
missing="$tmp/YOK/ECZANE.FDB"
app "$folder" "$(winpath "$missing")"
if start "$folder" "failed start-up"; then
    if box "failed start-up: the error report" "$report_title"; then
        check "failed start-up: the error report has the error icon" "$(field icon)" yes
        case "$(field text)" in
        *"$(winpath "$missing")"*) pass "failed start-up: the report names the database" ;;
        *) fail "failed start-up: the report does not name $(winpath "$missing"): $(field text)" ;;
        esac
        answer "failed start-up" ok
    fi
    out=$(drive state)
    check "failed start-up: the chooser empty" "$(field chooser)" ""
    # Still no database: the error report, then "Database Bağlantısı Yok".
    drive press 1005
    box "Güncelle, still no database: the error report" "$report_title" && answer "still no database" ok
    box "Güncelle, still no database: then" "Hata" "Database Bağlantısı Yok" && answer "no connection" ok
    # The path put right: "Güncelle" connects and asks to check the group.
    ini "$folder" "$(winpath "$database")"
    drive press 1005
    if drive wait-text 1006 30 "Bağlantı Kuruldu: Ürün Grubunu Kontrol Edip Güncelle'ye Tekrar Basınız" >/dev/null; then
        pass "Güncelle after a failed start-up connects and asks to check the group"
    else
        fail "Güncelle after a failed start-up: status \"$(drive state | sed -n 's/^status=//p')\""
    fi
    check "Güncelle after a failed start-up: the first group shown" "$(drive state | sed -n 's/^chooser=//p')" "$first_group"
    driver_checks "failed start-up" check-texts 96
    end "failed start-up"
fi

folder="$tmp/reload"
cp "$database" "$tmp/RELOAD.FDB"
app "$folder" "$(winpath "$missing")"
if start "$folder" "Ctrl+R"; then
    drive wait-box 60 >/dev/null && answer "Ctrl+R: the start-up's report" ok
    ini "$folder" "$(winpath "$tmp/RELOAD.FDB")"
    sql "$tmp/RELOAD.FDB" "INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (9, 'ARI ÜRÜNLERİ'); COMMIT" >/dev/null
    drive ctrl r
    ok=0
    for _ in $(seq 60); do
        out=$(drive state)
        [ "$(field list)" = open ] && ok=1 && break
        sleep 0.25
    done
    if [ "$ok" -eq 1 ]; then pass "Ctrl+R after a failed start-up connects and opens the list"; else fail "Ctrl+R: the list did not open (status \"$(field status)\")"; fi
    drive type "ar"
    if drive wait-text 1003 10 "ARI ÜRÜNLERİ" >/dev/null; then
        pass "Ctrl+R: the group added meanwhile is there"
    else
        fail "Ctrl+R: \"ar\" gives \"$(drive state | sed -n 's/^chooser=//p')\""
    fi
    drive key enter
    # Connected now: Ctrl+R reloads and the chooser keeps its group.
    drive ctrl r
    ok=0
    for _ in $(seq 40); do
        out=$(drive state)
        [ "$(field list)" = open ] && ok=1 && break
        sleep 0.25
    done
    check "Ctrl+R while connected opens the list" "$ok" 1
    drive key escape
    check "Ctrl+R while connected keeps the chosen group" "$(drive state | sed -n 's/^chooser=//p')" "ARI ÜRÜNLERİ"
    end "Ctrl+R"
fi

# ---- A whole import through the bridge, compared with the Linux program ------
# Of 60 products 25 are known; one card and one price are refused by the
# database (triggers of the test's own), on the window's copy and on the
# Linux program's alike.
folder="$tmp/import"
mkdir -p "$folder" "$tmp/linux"
make_database "$tmp/IMPORT.FDB" "$folder/KAMUSTOK.TXT" 60 7 25
refusals="CREATE EXCEPTION E_KART 'Kart reddedildi: ğüşıöç';
CREATE EXCEPTION E_FIYAT 'Fiyat reddedildi: İĞÜŞÖÇ';
SET TERM ^ ;
CREATE TRIGGER T_KART FOR STOK BEFORE INSERT AS BEGIN IF (NEW.BARKOD1 = '8690000000030') THEN EXCEPTION E_KART; END^
CREATE TRIGGER T_FIYAT FOR STOKFIYAT BEFORE INSERT AS BEGIN
  IF (EXISTS (SELECT 1 FROM STOK WHERE SKOD = NEW.SKOD AND BARKOD1 = '8690000000040')) THEN EXCEPTION E_FIYAT; END^
SET TERM ; ^
COMMIT"
sql "$tmp/IMPORT.FDB" "$refusals" >"$tmp/triggers.log"
cp "$tmp/IMPORT.FDB" "$tmp/linux/IMPORT.FDB"
app "$folder" "$(winpath "$tmp/IMPORT.FDB")"
if start "$folder" "import"; then
    drive wait-text 1003 30 "$first_group" >/dev/null
    drive type "gıda"
    drive wait-text 1003 10 "GIDA TAKVİYESİ" >/dev/null || fail "import: \"gıda\" does not choose GIDA TAKVİYESİ"
    drive key enter
    drive press 1005
    refused=0 final=""
    for _ in $(seq 20); do
        out=$(drive wait-box 120) || break
        title=$(field title) text=$(field text)
        if [ "$title" = Dikkat ]; then
            refused=$((refused + 1))
            echo "$text" >>"$tmp/window-boxes"
            if [ "$refused" -eq 1 ]; then
                during=$(drive state)
                check "import: \"Güncelle\" disabled during the run" "$(sed -n 's/^update=//p' <<<"$during")" disabled
                check "import: the status during the run" "$(sed -n 's/^status=//p' <<<"$during")" \
                    "İşlem Yapılıyor, Lütfen Bekleyiniz"
                if grep -qE '^counts=[0-9.]+ Satır, [0-9.]+ Kart$' <<<"$during"; then
                    pass "import: the counts during the run ($(sed -n 's/^counts=//p' <<<"$during"))"
                else
                    fail "import: the counts during the run: $(grep '^counts=' <<<"$during")"
                fi
                driver_checks "import" check-texts 96
            fi
            answer "import: a refusal" ok
            continue
        fi
        final="$title|$text"
        screenshot "final-box"
        out=$(drive state)
        check "import: status at the end" "$(field status)" "İşlem Tamamlandı"
        check "import: the progress bar full" "$(field progress)" 1000
        driver_checks "import" check-texts 96
        answer "import: the final box" ok
        break
    done
    if drive wait-gone 30 >/dev/null; then pass "import: the window closes after the final box"; else fail "import: the window stays after the final box"; fi
    ended

    # The Linux program on the copy: its counts and rows are the reference.
    printf '%s\n' "$server_password" >"$tmp/linux/password"
    chmod 600 "$tmp/linux/password"
    mkdir -p "$tmp/linux/home"
    (cd "$tmp/linux" && HOME="$tmp/linux/home" QT_QPA_PLATFORM=offscreen "$linux_program" --import \
        --group "Gıda Takviyesi" --list "$folder/KAMUSTOK.TXT" --database "$tmp/linux/IMPORT.FDB" \
        --password-file "$tmp/linux/password" >"$tmp/linux/out" 2>"$tmp/linux/err")
    added=$(sed -n 's/^added=\([0-9]*\).*/\1/p' "$tmp/linux/out")
    check "import: the final box" "$final" "Bilgi|Güncelleme İşlemi Tamamlandı\\rEklenen Ürün Adedi : ${added:-?}"
    check "import: one box per refused card or price, as the Linux program shows" "$refused" \
        "$(grep -c '^Dikkat: ' "$tmp/linux/err")"
    check "import: the refused card and the refused price both reported" \
        "$(grep -c -e 'Kart reddedildi: ğüşıöç' -e 'Fiyat reddedildi: İĞÜŞÖÇ' "$tmp/window-boxes" 2>/dev/null)" 2
    rows="SELECT SKOD, BARKOD1, BARKOD2, STOKADI, STOKGRUP, RECTIP, HESTIP, MIADTAKIP, KDVOR, KAROR, SATIS, FIYAT FROM STOK ORDER BY SKOD"
    prices="SELECT KAYNO, SKOD, TARIH, ESKIFIYAT, YENIFIYAT, ARTIS FROM STOKFIYAT ORDER BY KAYNO"
    sql "$tmp/IMPORT.FDB" "$rows" >"$tmp/window-stok"
    sql "$tmp/linux/IMPORT.FDB" "$rows" >"$tmp/linux/stok"
    sql "$tmp/IMPORT.FDB" "$prices" >"$tmp/window-fiyat"
    sql "$tmp/linux/IMPORT.FDB" "$prices" >"$tmp/linux/fiyat"
    if [ -s "$tmp/linux/stok" ] && cmp -s "$tmp/linux/stok" "$tmp/window-stok"; then
        pass "import: the same STOK rows as the Linux program ($(grep -c '^SKOD' "$tmp/linux/stok") cards, $added added)"
    else
        fail "import: STOK rows differ from the Linux program's"
        diff "$tmp/linux/stok" "$tmp/window-stok" | head -20 >&2
    fi
    if [ -s "$tmp/linux/fiyat" ] && cmp -s "$tmp/linux/fiyat" "$tmp/window-fiyat"; then
        pass "import: the same STOKFIYAT rows ($(grep -c '^KAYNO' "$tmp/linux/fiyat") prices)"
    else
        fail "import: STOKFIYAT rows differ from the Linux program's"
        diff "$tmp/linux/fiyat" "$tmp/window-fiyat" | head -20 >&2
    fi
    journals=("$folder"/Raporlar/KAMUSTOK-*.csv)
    if [ -f "${journals[0]}" ]; then pass "import: the journal in Raporlar\\"; else fail "import: no journal in $folder/Raporlar"; fi
fi

# ---- A group name too long for the chooser -------------------------------------
# It sorts first, so the start-up shows it: cut with "…" in the field, whole
# in the chooser's tooltip.
long_group="ANNE VE BEBEK BAKIM ÜRÜNLERİ, ŞAMPUANLAR"
cp "$database" "$tmp/LONG.FDB"
sql "$tmp/LONG.FDB" "INSERT INTO STOKGRUP (KAYNO, ADI) VALUES (8, '$long_group'); COMMIT" >/dev/null
folder="$tmp/long-name"
app "$folder" "$(winpath "$tmp/LONG.FDB")"
if start "$folder" "long group name"; then
    if drive wait-text 1003 30 "$long_group" >/dev/null; then
        pass "a long group name: chosen at start-up"
        driver_checks "long group name" check-texts 96
        screenshot "long-group-name"
    else
        fail "a long group name: the chooser shows \"$(drive state | sed -n 's/^chooser=//p')\""
    fi
    end "long group name"
fi

# ---- The stop question: the window closed during a run ---------------------
folder="$tmp/stop"
mkdir -p "$folder"
make_database "$tmp/STOP.FDB" "$folder/KAMUSTOK.TXT" 6000 11 0
app "$folder" "$(winpath "$tmp/STOP.FDB")"
if start "$folder" "stop question"; then
    drive wait-text 1003 30 "$first_group" >/dev/null
    drive press 1005
    drive wait-enabled 1005 0 10 >/dev/null
    drive close
    if box "closed during a run" "Dikkat" "Güncelleme Sürüyor, Durdurulsun Mu?"; then
        check "the stop question: Yes and No" "$(field buttons | sed 's/:[^,]*//g')" 6,7
        answer "the stop question: No" no
        sleep 0.5
        out=$(drive state)
        check "the stop question: after No the run goes on" "$(field update)" disabled
        drive close
        if box "closed again" "Dikkat" "Güncelleme Sürüyor, Durdurulsun Mu?"; then
            answer "the stop question: Yes" yes
            out=$(drive wait-box 60)
            check "after Yes: the box that tells what was added" "$(field title)" Bilgi
            stopped_text=$(field text)
            answer "after Yes" ok
            if drive wait-gone 30 >/dev/null; then pass "after Yes: the program ends"; else fail "after Yes: the window stays"; fi
            cards=$(count "$tmp/STOP.FDB" "STOK WHERE BARKOD1 LIKE '869%'")
            check "after Yes: the box counts the cards in the database" "$stopped_text" \
                "Güncelleme Durduruldu\\rEklenen Ürün Adedi : $cards\\rKalan Ürünler Sonraki Güncellemede Eklenir"
            if [ "${cards:-0}" -gt 0 ] && [ "$cards" -lt 6000 ]; then pass "after Yes: the run stopped part way"; else fail "after Yes: $cards of 6000 cards"; fi
        fi
    fi
    ended
fi

# ---- The password dialog against the loopback server -----------------------
if [ -x "$loopback_server" ]; then
    coproc server { exec "$loopback_server" "$server_password" 2>"$tmp/server.log"; }
    server_pid=$server_PID
    if read -r -t 60 -u "${server[0]}" line && [[ $line == port=* ]]; then
        folder="$tmp/password"
        app "$folder" "127.0.0.1/${line#port=}:$(winpath "$tmp/SERVER.FDB")"
        # No password kept from an earlier run that stopped half way.
        (cd "$folder" && bash "$root/scripts/windows-run.sh" "$console_program" --forget-password >/dev/null 2>&1 </dev/null)
        if start "$folder" "password dialog"; then
            if out=$(drive wait-box 60); then
                check "password dialog: its title" "$(field title)" "SYSDBA Şifresi"
                check "password dialog: the question" "$(field label)" "Sunucu Veritabanının SYSDBA Şifresini İstiyor:"
                check "password dialog: the entry masked" "$(field password-edit)" masked
                answer "password dialog: a wrong password" ok "yanlış-şifre"
                out=$(drive wait-box 60)
                check "password dialog: asked again after a refusal" "$(field label)" \
                    "Sunucu Bu Şifreyi Kabul Etmedi, Tekrar Giriniz:"
                # Cancel leaves the refusal to the error report; "Güncelle"
                # then connects first and asks again.
                answer "password dialog: Cancel" cancel
                if box "password dialog: after Cancel, the error report" "$report_title"; then
                    check "password dialog: after Cancel, the report's icon" "$(field icon)" yes
                    answer "password dialog: the report" ok
                fi
                check "password dialog: after Cancel, the chooser empty" "$(drive state | sed -n 's/^chooser=//p')" ""
                drive press 1005
                out=$(drive wait-box 60)
                check "password dialog: \"Güncelle\" asks for it again" "$(field title)" "SYSDBA Şifresi"
                answer "password dialog: the right password" ok "$server_password"
                if drive wait-text 1006 30 "Bağlantı Kuruldu: Ürün Grubunu Kontrol Edip Güncelle'ye Tekrar Basınız" >/dev/null; then
                    pass "password dialog: connected with the password typed"
                else
                    fail "password dialog: not connected after the right password"
                fi
                check "password dialog: the groups read" "$(drive state | sed -n 's/^chooser=//p')" "$first_group"
            else
                fail "password dialog: it did not show"
            fi
            end "password dialog"

            # Log-off during a run, with the password kept now: WM_ENDSESSION
            # returns once the batch in progress is committed and its rows
            # written; the database, read through the server meanwhile, has
            # exactly the cards the journal names.
            folder="$tmp/end-session"
            mkdir -p "$folder"
            make_database "$tmp/END.FDB" "$folder/KAMUSTOK.TXT" 6000 13 0
            end_database="127.0.0.1/${line#port=}:$tmp/END.FDB"
            app "$folder" "127.0.0.1/${line#port=}:$(winpath "$tmp/END.FDB")"
            if start "$folder" "log-off"; then
                drive wait-text 1003 30 "$first_group" >/dev/null
                drive press 1005
                drive wait-enabled 1005 0 10 >/dev/null
                sleep 1
                out=$(drive end-session 30)
                check "log-off during a run: WM_ENDSESSION returns" "$(field returned)" yes
                echo "log-off during a run: WM_QUERYENDSESSION answered $(field query), reason \"$(field reason)\", WM_ENDSESSION returned after $(field milliseconds) ms"
                cards=$(count "$end_database" "STOK WHERE BARKOD1 LIKE '869%'")
                journals=("$folder"/Raporlar/KAMUSTOK-*.csv)
                rows=$(grep -c -E ';(FİYATSIZ EKLENDİ|EKLENDİ|FİYAT KAYDEDİLEMEDİ);' "${journals[0]}" 2>/dev/null)
                check "log-off during a run: the journal names every card in the database" "${rows:-0}" "$cards"
                case "$(tail -1 "${journals[0]}" 2>/dev/null)" in
                *";DURDU;"*) pass "log-off during a run: the journal ends with the row where the run stopped" ;;
                *) fail "log-off during a run: the journal's last row: $(tail -1 "${journals[0]}" 2>/dev/null)" ;;
                esac
                if [ "${cards:-0}" -gt 0 ] && [ "$cards" -lt 6000 ]; then
                    pass "log-off during a run: the run stopped part way ($cards cards)"
                else
                    fail "log-off during a run: $cards of 6000 cards"
                fi
                # Windows ends the program once WM_ENDSESSION returned.
                kill_window
                ended
                check "log-off during a run: nothing added after WM_ENDSESSION returned" \
                    "$(count "$end_database" "STOK WHERE BARKOD1 LIKE '869%'")" "$cards"
            fi

            # Log-off while a box of the run shows (a refused card): the run
            # waits for that box with its work committed and written, and
            # WM_ENDSESSION returns without waiting for the user.
            folder="$tmp/end-session-box"
            mkdir -p "$folder"
            make_database "$tmp/ENDBOX.FDB" "$folder/KAMUSTOK.TXT" 50 17 0
            sql "$tmp/ENDBOX.FDB" "$refusals" >/dev/null
            endbox_database="127.0.0.1/${line#port=}:$tmp/ENDBOX.FDB"
            app "$folder" "127.0.0.1/${line#port=}:$(winpath "$tmp/ENDBOX.FDB")"
            if start "$folder" "log-off under a box"; then
                drive wait-text 1003 30 "$first_group" >/dev/null
                drive press 1005
                if box "log-off under a box: the refused card" "Dikkat"; then
                    out=$(drive end-session 30)
                    check "log-off under a box: WM_ENDSESSION returns" "$(field returned)" yes
                    echo "log-off under a box: WM_ENDSESSION returned after $(field milliseconds) ms"
                    cards=$(count "$endbox_database" "STOK WHERE BARKOD1 LIKE '869%'")
                    journals=("$folder"/Raporlar/KAMUSTOK-*.csv)
                    rows=$(grep -c -E ';(FİYATSIZ EKLENDİ|EKLENDİ|FİYAT KAYDEDİLEMEDİ);' "${journals[0]}" 2>/dev/null)
                    check "log-off under a box: the journal names every card in the database" "${rows:-0}" "$cards"
                    kill_window
                    ended
                    check "log-off under a box: nothing added after WM_ENDSESSION returned" \
                        "$(count "$endbox_database" "STOK WHERE BARKOD1 LIKE '869%'")" "$cards"
                fi
                ended
            fi
            # The accepted password was stored in Credential Manager; the
            # console program finds and removes it.
            forget=$(cd "$folder" && bash "$root/scripts/windows-run.sh" "$console_program" --forget-password 2>&1 </dev/null)
            check "password dialog: the accepted password kept in Credential Manager" "$forget" \
                "tesvira: SYSDBA şifresi kimlik deposundan silindi (hizmet Tesvira)"
        fi
    else
        fail "the loopback server did not start"
        cat "$tmp/server.log" >&2
    fi
else
    fail "$loopback_server missing (cmake --build build)"
fi

finish
