#!/usr/bin/env bash
# The Windows packages under Wine: the portable .zip's folder, and the
# installer installed (an older version first, then this one over it) and
# uninstalled silently in
# a 32-bit Wine prefix of this test's own: the programs in the user's programs
# folder, the user's folder Documents\Tesvira with the program's first-start
# files, the Start menu and desktop shortcuts and what they open, the
# uninstall entry in HKCU; an upgrade replaces the programs and keeps the
# user's folder and its files; both the installer and the uninstaller refuse
# while a Tesvira program runs (a program that holds the running marker,
# tests/windows/unit/RunningHolder.cpp); the uninstaller removes the
# programs, the shortcuts and the entry, keeps the user's folder, and keeps
# the password stored in Credential Manager unless asked to remove it
# (/SIFRESIL).
#
#   tests/windows/installer_test.sh [TMPDIR]
#
# Makes the packages first (scripts/package-windows.sh). The prefix,
# build-wine/win32-installer (its HOME build-wine/win32-installer-home), is
# made once per build tree and emptied of what an earlier run installed at
# the start of each run. Prints "PASS: ..." or "FAIL: ..." per check and at
# the end "installer: N passed, M failed".
set -u
root="$(cd "$(dirname "$0")/../.." && pwd)"
own_tmp=0
if [ $# -ge 1 ]; then
    tmp="$1/installer"
    mkdir -p "$tmp"
else
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/tesvira-installer-XXXXXX") || exit 1
    own_tmp=1
fi
source "$root/tests/windows/checks.sh"
exists() { if [ -e "$2" ]; then pass "$1"; else fail "$1: $2 missing"; fi; }
absent() { if [ ! -e "$2" ]; then pass "$1"; else fail "$1: $2 is there"; fi; }
same_file() { if cmp -s "$2" "$3"; then pass "$1"; else fail "$1: $2 differs from $3"; fi; }
finish() {
    echo "installer: $passed passed, $failed failed"
    [ "$own_tmp" -eq 1 ] && rm -rf "$tmp"
    [ "$failed" -eq 0 ]
    exit
}

# Under the Turkish locale of our desktops (makensis parses its scripts
# wrongly under it: the script must protect it).
packages=$(LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8 bash "$root/scripts/package-windows.sh" 2>"$tmp/package.log")
zip_file=$(sed -n '1p' <<<"$packages")
installer=$(sed -n '2p' <<<"$packages")
if [ ! -f "$zip_file" ] || [ ! -f "$installer" ]; then
    fail "scripts/package-windows.sh made no packages:"
    tail -20 "$tmp/package.log" >&2
    finish
fi
stage="$root/build-windows-i686/package/stage"
holder="$root/build-windows-i686/windows-tests/running_holder.exe"
programs=()
for program in tesvira.exe tesvira.com; do [ -f "$stage/$program" ] && programs+=("$program"); done
main_program=${programs[0]}

# The portable folder: the programs, tesvira.ini and OKUBENI.txt as Windows
# text (byte-order mark, CR LF), tesvira.ini the program's own template with
# every key commented out, nothing else (a tesvira.ini with a key set, or a
# KAMUSTOK.TXT, would decide for the user).
unzip -q "$zip_file" -d "$tmp/zip"
check "zip: the folder's files" "$(cd "$tmp/zip" && find . -type f | sort | tr '\n' ' ')" \
    "$(for f in OKUBENI.txt "${programs[@]}" tesvira.ini; do echo "./Tesvira/$f"; done | sort | tr '\n' ' ')"
for program in "${programs[@]}"; do
    same_file "zip: $program is the packaged program" "$tmp/zip/Tesvira/$program" "$stage/$program"
done
same_file "zip: tesvira.ini is the program's Windows template" "$tmp/zip/Tesvira/tesvira.ini" "$stage/klasor/tesvira.ini"
check "zip: tesvira.ini sets no key" "$(tr -d '\r' <"$tmp/zip/Tesvira/tesvira.ini" | grep -E '^[[:space:]]*[A-Za-z_]+[[:space:]]*=' || true)" ""
for text in tesvira.ini OKUBENI.txt; do
    file="$tmp/zip/Tesvira/$text"
    check "zip: $text starts with a UTF-8 byte-order mark" "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" efbbbf
    check "zip: $text has no bare LF" "$(tr -d '\r' <"$file" | wc -c)" $(($(wc -c <"$file") - $(grep -c '' "$file")))
    if iconv -f UTF-8 -t UTF-8 "$file" >/dev/null 2>&1; then pass "zip: $text is UTF-8"; else fail "zip: $text is not UTF-8"; fi
done
readme="$tmp/zip/Tesvira/OKUBENI.txt"
check "zip: OKUBENI.txt ends with the folder's own OKUBENI.txt" \
    "$(tail -c "$(($(wc -c <"$stage/klasor/OKUBENI.txt") - 3))" "$readme" | od -An -tx1)" \
    "$(tail -c +4 "$stage/klasor/OKUBENI.txt" | od -An -tx1)"
for topic in "KAMUSTOK.TXT" "Yine de çalıştır" "Kimlik Bilgileri Yöneticisi" "Excel" "@VERSION@"; do
    if [ "$topic" = "@VERSION@" ]; then
        if grep -qF "$topic" "$readme"; then fail "zip: OKUBENI.txt has an unreplaced $topic"; else pass "zip: OKUBENI.txt names its version"; fi
    elif grep -qF "$topic" "$readme"; then
        pass "zip: OKUBENI.txt tells about $topic"
    else
        fail "zip: OKUBENI.txt says nothing of $topic"
    fi
done

# The prefix: 32-bit, as the installer; Desktop and Documents folders of their
# own (Wine links both into HOME). Made once, under a lock.
export WINEPREFIX="$root/build-wine/win32-installer" WINEDEBUG=-all
export HOME="$root/build-wine/win32-installer-home"
# No menu entries or desktop files written into HOME for the shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=tr_TR.UTF-8 LC_ALL=tr_TR.UTF-8
unset WINEDLLPATH
wine=/usr/lib/wine/wine
mkdir -p "$(dirname "$WINEPREFIX")"
# One run at a time in the prefix; scripts/windows-run.sh takes
# $WINEPREFIX.lock for itself.
exec 9>"$WINEPREFIX.run.lock"
flock 9
if [ ! -f "$WINEPREFIX/.tesvira-prefix" ]; then
    rm -rf "$WINEPREFIX" "$HOME"
    mkdir -p "$HOME"
    WINEARCH=win32 "$wine" wineboot -i >/dev/null 2>&1
    /usr/lib/wine/wineserver -w
    for user_folder in "$WINEPREFIX"/drive_c/users/*/Documents; do
        profile=$(dirname "$user_folder")
        [ "$(basename "$profile")" = Public ] && continue
        for folder in Desktop Documents; do
            [ -L "$profile/$folder" ] && rm "$profile/$folder" && mkdir "$profile/$folder"
        done
    done
    touch "$WINEPREFIX/.tesvira-prefix"
fi
profile=""
for candidate in "$WINEPREFIX"/drive_c/users/*; do
    [ "$(basename "$candidate")" != Public ] && profile=$candidate
done
user=$(basename "$profile")
installed="$profile/AppData/Local/Programs/Tesvira"
installed_win="C:\\users\\$user\\AppData\\Local\\Programs\\Tesvira"
documents="$profile/Documents/Tesvira"
documents_win="C:\\users\\$user\\Documents\\Tesvira"
start_menu="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
desktop="$profile/Desktop"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tesvira'
# What an earlier run left.
rm -rf "$installed" "$documents" "$start_menu/Tesvira.lnk" "$start_menu/Tesvira Klasörü.lnk" "$desktop/Tesvira.lnk"
"$wine" reg delete "$key" /f >/dev/null 2>&1
# A Tesvira program of the build, to store and look for the password.
cp "$stage/tesvira.com" "$tmp/tesvira.com"

# The portable folder as unpacked: its tesvira.ini keeps the program there
# (nothing made in Documents), is read without a complaint and leaves the
# database at its default path, which the attach then names (through the
# tests' client bridge, scripts/windows-run.sh).
printf 'gizli\r\n' >"$tmp/sifre.txt"
(cd "$tmp" && FIREBIRD_LOCK="$tmp/lock" bash "$root/scripts/windows-run.sh" "$tmp/zip/Tesvira/tesvira.com" \
    --list-groups --password-file 'Z:'"${tmp//\//\\}"'\sifre.txt' >"$tmp/portable.out" 2>"$tmp/portable.err")
check "zip, unpacked: tesvira.com refuses the missing default database (exit status 1)" "$?" 1
if grep -qF 'C:\KOVRANT\DATABASE\ECZANE.FDB' "$tmp/portable.err" && ! grep -q 'tesvira.ini' "$tmp/portable.err"; then
    pass "zip, unpacked: the settings read as they are, the default path tried"
else
    fail "zip, unpacked: the default path not tried, or the settings refused:"
    sed 's/^/  | /' "$tmp/portable.err" >&2
fi
absent "zip, unpacked: the program keeps to its folder (no Documents\\Tesvira)" "$documents"

# reg_value NAME: the uninstall entry's value NAME, "" without one.
reg_value() {
    "$wine" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}
# link_target FILE: the path a shortcut opens (its link info's local path).
link_target() {
    python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
at = 0x4C
if flags & 0x1:  # HasLinkTargetIDList
    at += 2 + struct.unpack_from("<H", data, at)[0]
if not flags & 0x2:  # HasLinkInfo
    sys.exit("no link info")
header = struct.unpack_from("<I", data, at + 4)[0]
local = struct.unpack_from("<I", data, at + 16)[0]
if header >= 0x24:
    wide = struct.unpack_from("<I", data, at + 28)[0]
    end = data.index(b"\0\0", at + wide)
    end += (end - at - wide) % 2
    print(data[at + wide:end].decode("utf-16-le"))
else:
    print(data[at + local:data.index(b"\0", at + local)].decode("cp1254"))
PY
}
# install [ARGS...]: the installer, silently; its exit status in $status.
# INSTALLER names another one.
install() {
    (cd "$tmp" && "$wine" "${INSTALLER:-$installer}" /S "$@" >"$tmp/install.log" 2>&1)
    status=$?
}
# uninstall [ARGS...]: the uninstaller as Windows runs it, from a copy
# outside the folder it removes (what the uninstaller itself does, waiting
# for it here); its exit status in $status.
uninstall() {
    status=9
    [ -f "$installed/kaldir.exe" ] || return
    cp "$installed/kaldir.exe" "$tmp/kaldir.exe"
    (cd "$tmp" && "$wine" "$tmp/kaldir.exe" /S "$@" "_?=$installed_win" >"$tmp/uninstall.log" 2>&1)
    status=$?
}
# password_stored: whether Credential Manager holds Tesvira's password
# (asked by removing it).
password_stored() {
    local said
    said=$(cd "$tmp" && "$wine" "$tmp/tesvira.com" --forget-password </dev/null 2>&1)
    case "$said" in
    *"kimlik deposundan silindi"*) echo yes ;;
    *"silinecek bir şey yok"*) echo no ;;
    *) echo "unknown: $said" ;;
    esac
}
store_password() {
    (cd "$tmp" && printf 'gizli-%s\n' "$RANDOM" | "$wine" "$tmp/tesvira.com" --set-password >"$tmp/set.log" 2>&1) ||
        fail "tesvira.com --set-password: $(cat "$tmp/set.log")"
}
# hold / release: a Tesvira program runs (holds the running marker) between.
hold() {
    rm -f "$tmp/held" "$tmp/release"
    (cd "$tmp" && exec "$wine" "$holder" 'Z:'"${tmp//\//\\}"'\held' 'Z:'"${tmp//\//\\}"'\release' >/dev/null 2>&1) &
    holder_pid=$!
    for _ in $(seq 200); do
        [ -f "$tmp/held" ] && return 0
        sleep 0.1
    done
    fail "running_holder.exe did not take the running marker"
    return 1
}
release() {
    touch "$tmp/release"
    wait "$holder_pid"
}

# A first install, of an older version: the same script and programs, made
# here with an earlier version number.
older="$tmp/Tesvira-0.0.1-Kurulum.exe"
nsis_defines=(-DVERSION=0.0.1 -DVERSION4=0.0.1.0 -DSTAGE="$stage" -DOUTFILE="$older")
[ -f "$stage/tesvira.exe" ] && nsis_defines+=(-DWINDOW)
LC_ALL=C.UTF-8 makensis -V1 -INPUTCHARSET UTF8 "${nsis_defines[@]}" "$root/packaging/windows/tesvira.nsi" >"$tmp/makensis.log" 2>&1 ||
    fail "makensis could not make the older installer: $(cat "$tmp/makensis.log")"
INSTALLER="$older" install
check "install: exit status" "$status" 0
for program in "${programs[@]}"; do
    same_file "install: $program in the user's programs folder" "$installed/$program" "$stage/$program"
done
exists "install: the uninstaller" "$installed/kaldir.exe"
# A tesvira.ini or a list there would make the installed program portable.
check "install: nothing but the programs in their folder" "$(cd "$installed" && ls | sort | tr '\n' ' ')" \
    "$(printf '%s\n' "${programs[@]}" kaldir.exe | sort | tr '\n' ' ')"
same_file "install: Documents\\Tesvira\\tesvira.ini is the program's first-start template" \
    "$documents/tesvira.ini" "$stage/klasor/tesvira.ini"
same_file "install: Documents\\Tesvira\\OKUBENI.txt is the program's first-start text" \
    "$documents/OKUBENI.txt" "$stage/klasor/OKUBENI.txt"
exists "install: Start menu entry Tesvira" "$start_menu/Tesvira.lnk"
check "install: Start menu Tesvira opens the program" "$(link_target "$start_menu/Tesvira.lnk")" \
    "$installed_win\\$main_program"
exists "install: Start menu entry for the folder" "$start_menu/Tesvira Klasörü.lnk"
check "install: Start menu Tesvira Klasörü opens Documents\\Tesvira" \
    "$(link_target "$start_menu/Tesvira Klasörü.lnk")" "$documents_win"
exists "install: the desktop shortcut (offered, taken by default)" "$desktop/Tesvira.lnk"
check "install: the desktop shortcut opens the program" "$(link_target "$desktop/Tesvira.lnk")" \
    "$installed_win\\$main_program"
check "install: uninstall entry DisplayName" "$(reg_value DisplayName)" Tesvira
check "install: uninstall entry DisplayVersion is the installer's version" "$(reg_value DisplayVersion)" 0.0.1
check "install: uninstall entry UninstallString" "$(reg_value UninstallString)" "\"$installed_win\\kaldir.exe\""
check "install: uninstall entry QuietUninstallString" "$(reg_value QuietUninstallString)" \
    "\"$installed_win\\kaldir.exe\" /S"
check "install: uninstall entry InstallLocation" "$(reg_value InstallLocation)" "$installed_win"

# While a Tesvira program runs, neither the installer nor the uninstaller
# touches anything.
printf 'eski sürüm\n' >"$installed/tesvira.com"
if hold; then
    install
    check "install while Tesvira runs: refused (exit status 2)" "$status" 2
    check "install while Tesvira runs: the program stays as it was" "$(cat "$installed/tesvira.com")" "eski sürüm"
    uninstall
    check "uninstall while Tesvira runs: refused (exit status 2)" "$status" 2
    exists "uninstall while Tesvira runs: the programs stay" "$installed/tesvira.com"
    exists "uninstall while Tesvira runs: the uninstaller stays" "$installed/kaldir.exe"
    check "uninstall while Tesvira runs: the uninstall entry stays" "$(reg_value DisplayName)" Tesvira
    release
fi

# The console program holds the marker while it runs: tesvira.com waiting
# for a password on its standard input.
mkfifo "$tmp/typed"
(cd "$tmp" && exec "$wine" "$tmp/tesvira.com" --set-password <"$tmp/typed" >"$tmp/waiting.log" 2>&1) &
console_pid=$!
exec 8>"$tmp/typed"
held=no
for _ in $(seq 100); do
    if "$wine" "$holder" --held; then
        held=yes
        break
    fi
    sleep 0.1
done
check "tesvira.com holds the running marker while it runs" "$held" yes
install
check "install while tesvira.com runs: refused (exit status 2)" "$status" 2
printf 'gizli\n' >&8
exec 8>&-
wait "$console_pid"
check "tesvira.com no longer holds the marker once it ended" "$("$wine" "$holder" --held && echo yes || echo no)" no

# An upgrade over it: the programs replaced, the user's folder and every file
# in it kept as the user left them.
printf '\xEF\xBB\xBF[database]\r\npath=D:\\ECZANE\\ECZANE.FDB\r\n' >"$documents/tesvira.ini"
printf 'kullanıcının notu\r\n' >"$documents/OKUBENI.txt"
printf 'liste\r\n' >"$documents/KAMUSTOK.TXT"
mkdir -p "$documents/Raporlar"
printf 'satır;barkod\r\n' >"$documents/Raporlar/KAMUSTOK-20270101-090000.csv"
(cd "$documents" && find . -type f -exec md5sum {} + | sort) >"$tmp/user-folder.before"
install
check "upgrade: exit status" "$status" 0
same_file "upgrade: the program replaced" "$installed/tesvira.com" "$stage/tesvira.com"
check "upgrade: the user's folder and its files kept" "$(cd "$documents" && find . -type f -exec md5sum {} + | sort)" \
    "$(cat "$tmp/user-folder.before")"
exists "upgrade: Start menu entry" "$start_menu/Tesvira.lnk"
check "upgrade: the uninstall entry" "$(reg_value DisplayName)" Tesvira
check "upgrade: the uninstall entry names the project's version" "$(reg_value DisplayVersion)" \
    "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$root/build-windows-i686/CMakeCache.txt")"

# Uninstalled silently: the password stays unless /SIFRESIL asks for its
# removal; the programs, their folder, the shortcuts and the entry go; the
# user's folder stays whole.
store_password
uninstall
check "uninstall: exit status" "$status" 0
absent "uninstall: the programs' folder removed" "$installed"
absent "uninstall: Start menu entry removed" "$start_menu/Tesvira.lnk"
absent "uninstall: Start menu folder entry removed" "$start_menu/Tesvira Klasörü.lnk"
absent "uninstall: desktop shortcut removed" "$desktop/Tesvira.lnk"
check "uninstall: the uninstall entry removed" "$("$wine" reg query "$key" >/dev/null 2>&1 && echo there || echo gone)" gone
check "uninstall: the user's folder and its files kept" "$(cd "$documents" && find . -type f -exec md5sum {} + | sort)" \
    "$(cat "$tmp/user-folder.before")"
check "uninstall: the stored password stays without /SIFRESIL" "$(password_stored)" yes

install
check "reinstall: exit status" "$status" 0
store_password
uninstall /SIFRESIL
check "uninstall /SIFRESIL: exit status" "$status" 0
absent "uninstall /SIFRESIL: the programs' folder removed" "$installed"
check "uninstall /SIFRESIL: the stored password removed" "$(password_stored)" no
exists "uninstall /SIFRESIL: the user's folder kept" "$documents/tesvira.ini"

finish
