#!/usr/bin/env bash
# The Debian package, black box. scripts/package.sh makes it (a release build
# of the current sources, incremental when build-release/ exists); lintian
# judges the package; dpkg-deb unpacks it into a temporary root, where the
# installed layout is checked file by file, desktop-file-validate and
# appstreamcli judge the menu entry and the AppStream metadata, and the
# unpacked program runs with a temporary HOME: without a display, and in
# installed mode (~/Tesvira made and read, on the command line and in the
# window, offscreen). scripts/test.sh runs it after the tests; by hand, from
# the repository: bash tests/package/package_test.sh .
#
#   package_test.sh SOURCE_DIR [VERSION APPLICATION_ID]
#
# Without VERSION and APPLICATION_ID, those of SOURCE_DIR/CMakeLists.txt: the
# project's VERSION and TESVIRA_APPLICATION_ID.
set -u

SOURCE_DIR=$(cd "${1:?usage: package_test.sh SOURCE_DIR [VERSION APPLICATION_ID]}" && pwd) || exit 1
if [[ $# -ge 3 ]]; then
    VERSION=$2 APP_ID=$3
else
    # project(Tesvira ... VERSION x.y ...): the word after VERSION in the
    # project() call; set(TESVIRA_APPLICATION_ID id): its value.
    VERSION=$(awk '/^project\(/ { inside = 1 }
                   inside { for (i = 1; i < NF; ++i) if ($i == "VERSION") { print $(i + 1); exit } }
                   inside && /\)/ { inside = 0 }' "$SOURCE_DIR/CMakeLists.txt")
    APP_ID=$(sed -n 's/^set(TESVIRA_APPLICATION_ID \([^ )]*\))$/\1/p' "$SOURCE_DIR/CMakeLists.txt")
    if [[ -z $VERSION || -z $APP_ID ]]; then
        echo "FAIL: no VERSION or TESVIRA_APPLICATION_ID in $SOURCE_DIR/CMakeLists.txt" >&2
        exit 1
    fi
fi
readonly SOURCE_DIR VERSION APP_ID
readonly PACKAGE_NAME="tesvira_${VERSION}_amd64.deb"
readonly ICON_SIZES=(16 24 32 48 64 128 256)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tesvira-package-XXXXXX") || exit 1
trap 'rm -rf "$tmp"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# show FILE: FILE's lines, indented, on standard error.
show() { sed 's/^/    /' "$1" >&2; }

# --- the package is made, and package.sh names it on its last line
if ! bash "$SOURCE_DIR/scripts/package.sh" >"$tmp/package.log" 2>&1; then
    tail -n 40 "$tmp/package.log" >&2
    echo "FAIL: scripts/package.sh failed" >&2
    exit 1
fi
deb=$(tail -n 1 "$tmp/package.log")
if [[ $(basename -- "$deb") != "$PACKAGE_NAME" || ! -f $deb ]]; then
    echo "FAIL: the last line of package.sh is '$deb', expected the path of an existing $PACKAGE_NAME" >&2
    exit 1
fi

# --- control fields
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == tesvira ]] || fail "Package: '$(field Package)'"
[[ $(field Version) == "$VERSION" ]] || fail "Version: '$(field Version)', expected $VERSION"
[[ $(field Architecture) == amd64 ]] || fail "Architecture: '$(field Architecture)'"
for name in Section Priority Maintainer Homepage; do
    [[ -n $(field "$name") ]] || fail "no $name field"
done
description=$(field Description)
[[ $(wc -l <<<"$description") -ge 3 ]] || fail "Description has no long text: '$description'"
[[ $(field Recommends) == "gnome-keyring | kwalletmanager" ]] || fail "Recommends: '$(field Recommends)'"

# The dependencies, one package name a line (versions and alternatives cut).
field Depends | tr ',' '\n' | sed 's/[(|].*//; s/^ *//; s/ *$//' >"$tmp/depends"
depends_on() { grep -qxF -- "$1" "$tmp/depends"; }
# Every library the program links against, found by dpkg-shlibdeps.
for package in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6keychain1; do
    depends_on "$package" || fail "Depends lacks $package (linked)"
done
# Every file the program loads at run time belongs to a package it depends on:
# the Firebird client, the embedded engine, Qt's Turkish texts, libsecret.
for file in libfbclient.so.2 plugins/libEngine12.so qtbase_tr.qm libsecret-1.so.0; do
    owner=$(dpkg --search "*/$file" 2>/dev/null | head -n 1 | cut -d: -f1)
    if [[ -z $owner ]]; then
        fail "no installed package holds $file"
    elif ! depends_on "$owner"; then
        fail "$file comes from $owner, which is not in Depends"
    fi
done
# Every dependency names a real package (all of them are installed here).
while read -r package; do
    dpkg-query --show "$package" >/dev/null 2>&1 || fail "Depends names $package, which is not a known package"
done <"$tmp/depends"

# --- lintian: no error (warnings and notes are shown)
if ! lintian --fail-on error --display-info "$deb" >"$tmp/lintian.log" 2>&1; then
    fail "lintian reports errors:"
    show "$tmp/lintian.log"
elif grep -q '^[WIN]: ' "$tmp/lintian.log"; then
    echo "lintian:"
    cat "$tmp/lintian.log"
fi

# --- the installed layout: exactly these files
root=$tmp/root
dpkg-deb --extract "$deb" "$root" || { echo "FAIL: dpkg-deb could not unpack $deb" >&2; exit 1; }
{
    echo usr/bin/tesvira
    echo "usr/share/applications/$APP_ID.desktop"
    echo usr/share/doc/tesvira/changelog.gz
    echo usr/share/doc/tesvira/copyright
    for size in "${ICON_SIZES[@]}"; do echo "usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"; done
    echo "usr/share/icons/hicolor/scalable/apps/$APP_ID.svg"
    echo usr/share/man/man1/tesvira.1.gz
    echo usr/share/man/tr/man1/tesvira.1.gz
    echo "usr/share/metainfo/$APP_ID.metainfo.xml"
} | sort >"$tmp/expected-files"
(cd "$root" && find . -type f -printf '%P\n' -o -type l -printf '%P\n' | sort) >"$tmp/files"
diff -u "$tmp/expected-files" "$tmp/files" >"$tmp/files.diff" || { fail "installed files differ from the expected ones:"; show "$tmp/files.diff"; }

program=$root/usr/bin/tesvira
[[ -x $program ]] || fail "usr/bin/tesvira is not executable"
file -b "$program" | grep -q ', stripped' || fail "usr/bin/tesvira is not stripped: $(file -b "$program")"
# The program tells Qt the desktop file's name, which links its windows to the
# menu entry; Qt keeps the literal in UTF-16, ended by a zero. Whatever lies
# just before it may read as a printable code unit, so only its end is fixed.
strings --encoding=l "$program" | grep -qE -- "${APP_ID//./\\.}\$" || fail "usr/bin/tesvira does not name $APP_ID"

for size in "${ICON_SIZES[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png
    [[ -f $icon ]] || continue
    file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "icon of ${size}x${size} is $(file -b "$icon")"
done

# The changelog's latest entry is this version.
zcat "$root/usr/share/doc/tesvira/changelog.gz" 2>/dev/null | head -n 1 | grep -q "^tesvira ($VERSION) " ||
    fail "the changelog's latest entry is not version $VERSION"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$root/usr/share/doc/tesvira/copyright" || fail "the copyright file is not machine-readable"

# --- the menu entry
desktop=$root/usr/share/applications/$APP_ID.desktop
if [[ -f $desktop ]]; then
    desktop-file-validate "$desktop" >"$tmp/desktop.log" 2>&1 || { fail "desktop-file-validate:"; show "$tmp/desktop.log"; }
    entry() { grep -m1 "^$1=" "$desktop" | cut -d= -f2-; }
    [[ $(entry Exec) == tesvira ]] || fail "Exec= is '$(entry Exec)'"
    [[ $(entry Icon) == "$APP_ID" ]] || fail "Icon= is '$(entry Icon)', expected $APP_ID"
    [[ $(entry Categories) == "Office;" ]] || fail "Categories= is '$(entry Categories)'"
    [[ $(entry Terminal) == false ]] || fail "Terminal= is '$(entry Terminal)'"
    for key in 'Name\[tr\]' 'Comment\[tr\]'; do
        [[ -n $(entry "$key") ]] || fail "no Turkish ${key//\\/} in the menu entry"
    done
fi

# --- the AppStream metadata, alone and with the menu entry and icons beside it
metainfo=$root/usr/share/metainfo/$APP_ID.metainfo.xml
if [[ -f $metainfo ]]; then
    appstreamcli validate --no-net "$metainfo" >"$tmp/metainfo.log" 2>&1 || { fail "appstreamcli validate:"; show "$tmp/metainfo.log"; }
    appstreamcli validate-tree --no-net "$root" >"$tmp/tree.log" 2>&1 || { fail "appstreamcli validate-tree:"; show "$tmp/tree.log"; }
    grep -qF "<id>$APP_ID</id>" "$metainfo" || fail "the metainfo's id is not $APP_ID"
    grep -qF "<launchable type=\"desktop-id\">$APP_ID.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $APP_ID.desktop"
    grep -q '<summary xml:lang="tr">' "$metainfo" || fail "no Turkish summary in the metainfo"
    grep -q '<image[ >].*docs/tesvira-window\.png</image>' "$metainfo" || fail "no screenshot of the window in the metainfo"
fi

# --- the manual pages, English and Turkish: in the unpacked tree, man finds
# the page of each locale, which renders in that locale without a warning,
# in its own language (a section heading) and documenting --set-password
manpath=$root/usr/share/man
while IFS='|' read -r locale page heading; do
    page=$manpath/$page
    found=$(LC_ALL=$locale MANPATH=$manpath man -w tesvira 2>&1 </dev/null)
    [[ $found == "$page" ]] || fail "man -w tesvira under $locale found '$found', expected $page"
    LC_ALL=$locale MANWIDTH=80 man --warnings --local-file "$page" >"$tmp/man.out" 2>"$tmp/man.err" </dev/null
    [[ -s $tmp/man.out && ! -s $tmp/man.err ]] || { fail "the manual page $page does not render cleanly under $locale:"; show "$tmp/man.err"; }
    grep -qx -- "$heading" "$tmp/man.out" || fail "the manual page $page has no section $heading under $locale"
    grep -q -- '--set-password' "$tmp/man.out" || fail "the manual page $page does not document --set-password"
done <<'PAGES'
C.UTF-8|man1/tesvira.1.gz|EXIT STATUS
tr_TR.UTF-8|tr/man1/tesvira.1.gz|ÇIKIŞ DURUMU
PAGES

# --- the unpacked program runs: without a display it says so, in one line, with status 1
mkdir -p "$tmp/home"
HOME=$tmp/home env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$program" \
    >"$tmp/run.out" 2>"$tmp/run.err"
rc=$?
[[ $rc -eq 1 ]] || fail "the unpacked program without a display: exit status $rc, expected 1"
[[ $(cat "$tmp/run.err") == "tesvira: ekran bulunamadı (DISPLAY ayarlı bir masaüstü oturumunda çalıştırın; pencere açmadan çalışmak için: tesvira --help)" ]] ||
    { fail "the unpacked program without a display said:"; show "$tmp/run.err"; }

# --- installed mode: no tesvira.ini beside /usr/bin/tesvira, so the program's
# folder is ~/Tesvira of the temporary HOME, whatever the working directory
home=$tmp/home
folder=$home/Tesvira
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$home")
# A working directory with a tesvira.ini of its own, which must not count.
mkdir -p "$tmp/cwd"
printf '[database]\npath=%s\n' "$tmp/cwd/YOK.FDB" >"$tmp/cwd/tesvira.ini"
cd "$tmp/cwd" || exit 1

version=$("${nodisplay[@]}" timeout 60 "$program" --version 2>&1)
[[ $version == "tesvira $VERSION" ]] || fail "--version printed '$version'"
[[ ! -e $folder ]] || fail "--version made $folder"

# The first start that reads the settings makes the folder with its files; the
# template names no database yet, which that start reports, naming the file.
"${nodisplay[@]}" timeout 60 "$program" --list-groups >"$tmp/first.out" 2>"$tmp/first.err"
rc=$?
[[ $rc -eq 1 ]] || fail "the first --list-groups in installed mode: exit status $rc, expected 1"
expected="Dikkat: $folder/tesvira.ini: Veritabanının Yolu Yok / Veritabanının Yolu Bu Dosyada [database] Bölümüne path= İle Yazılmalıdır"
[[ $(cat "$tmp/first.err") == "$expected" ]] || { fail "the first --list-groups in installed mode said:"; show "$tmp/first.err"; }
for name in tesvira.ini OKUBENI.txt; do
    [[ -f $folder/$name ]] || { fail "installed mode made no $folder/$name"; continue; }
    iconv -f UTF-8 -t UTF-8 "$folder/$name" >/dev/null 2>&1 || fail "$folder/$name is not UTF-8"
done
for topic in KAMUSTOK.TXT path= 'tesvira --set-password' Raporlar; do
    grep -qF -- "$topic" "$folder/OKUBENI.txt" 2>/dev/null || fail "OKUBENI.txt does not mention $topic"
done
[[ ! -e $tmp/cwd/Raporlar && ! -e $tmp/cwd/OKUBENI.txt ]] || fail "installed mode wrote into the working directory"

# A demo pharmacy (embedded engine), its path set in the folder's tesvira.ini
# and its list in the folder: the groups are listed, and a dry run reads that
# list.
if python3 "$SOURCE_DIR/scripts/generate-pharmacy.py" --database "$tmp/ECZANE.FDB" --list "$folder/KAMUSTOK.TXT" \
    --lines 5 --known 2 >"$tmp/generate.log" 2>&1; then
    # The list's dates are Turkish whatever the locale the test runs under.
    printf '[database]\npath=%s\n[list]\ndate_order=DMY\n' "$tmp/ECZANE.FDB" >"$folder/tesvira.ini"
    "${nodisplay[@]}" timeout 60 "$program" --list-groups >"$tmp/groups.out" 2>"$tmp/groups.err"
    rc=$?
    group=$(head -n 1 "$tmp/groups.out" | cut -f1)
    [[ $rc -eq 0 && $group =~ ^[0-9]+$ ]] || { fail "--list-groups in installed mode: status $rc"; show "$tmp/groups.out"; show "$tmp/groups.err"; }
    "${nodisplay[@]}" timeout 60 "$program" --import --group "${group:-1}" --dry-run >"$tmp/dry.out" 2>"$tmp/dry.err"
    rc=$?
    [[ $rc -eq 0 ]] || { fail "--import --dry-run in installed mode: status $rc"; show "$tmp/dry.err"; }
    grep -q '^added=3 known=2 blank=0 card_failed=0 price_failed=0 without_price=0 barcode_too_long=0 lines=5 journal=$' "$tmp/dry.out" ||
        { fail "--import --dry-run in installed mode did not read the folder's list:"; show "$tmp/dry.out"; show "$tmp/dry.err"; }
else
    fail "could not make the demo pharmacy:"
    show "$tmp/generate.log"
fi

# The window's first start in installed mode, offscreen, in a home of its own:
# it makes the folder, then its error report (no database path yet) waits for
# OK. The session's end (SIGTERM) confirms it and ends the program with 143.
windowhome=$tmp/windowhome
mkdir -p "$windowhome"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$windowhome" QT_QPA_PLATFORM=offscreen "$program" \
    >"$tmp/window.out" 2>"$tmp/window.err" &
window=$!
for _ in $(seq 100); do
    [[ -f $windowhome/Tesvira/OKUBENI.txt ]] && break
    sleep 0.2
done
[[ -f $windowhome/Tesvira/tesvira.ini && -f $windowhome/Tesvira/OKUBENI.txt ]] ||
    fail "the window's first start made no ~/Tesvira with its files"
# running PID: the process has not ended (an ended child that was not waited
# for yet is a zombie).
running() { local state; state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null); [[ -n $state && $state != Z ]]; }
# Time to open its window and the report; it is still there.
sleep 2
running "$window" || fail "the window in installed mode ended by itself"
kill -TERM "$window" 2>/dev/null
for _ in $(seq 100); do
    running "$window" || break
    sleep 0.2
done
if running "$window"; then
    fail "the window in installed mode did not end after SIGTERM"
    kill -KILL "$window" 2>/dev/null
fi
wait "$window"
rc=$?
[[ $rc -eq 143 ]] || { fail "the window in installed mode: exit status $rc after SIGTERM, expected 143"; show "$tmp/window.err"; }
cd "$SOURCE_DIR" || exit 1

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed for $deb" >&2
    exit 1
fi
echo "package: $deb built, validated, unpacked and run"
