#!/usr/bin/env bash
# Makes Tesvira's two Windows packages from the 32-bit Windows build and
# prints their paths, one a line:
#   build-windows-i686/package/Tesvira-VERSION-Tasinabilir.zip
#       the portable folder Tesvira\: the programs, tesvira.ini (every key
#       commented out) and OKUBENI.txt; unpacked anywhere with KAMUSTOK.TXT
#       put beside the programs, the program keeps everything there
#   build-windows-i686/package/Tesvira-VERSION-Kurulum.exe
#       the per-user installer (packaging/windows/tesvira.nsi, Debian's nsis)
#
#   scripts/package-windows.sh
#
# Builds the Windows programs first (scripts/build-windows.sh i686; nothing to
# do when they are up to date): tesvira.com, and the window tesvira.exe when
# the build makes it (the packages take the programs there are). The
# programs are shipped stripped. tesvira.ini and the folder's OKUBENI.txt are
# the files the Windows program writes into its folder at its first start
# (src/app/ProgramFolder), written by a small program of the Linux build
# (packaging/windows/WindowsFolderFiles.cpp, in build/); the .zip's
# OKUBENI.txt starts with packaging/windows/okubeni-paket.txt. Text files
# have CR LF line ends and a UTF-8 byte-order mark. The version is the
# project's (CMakeLists.txt); the installer's icon is the window program's
# (build-windows-i686/src/win32window/tesvira.ico).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows-i686"
linux_build="$root/build"
jobs="${TESVIRA_BUILD_JOBS:-6}"

bash "$root/scripts/install-windows-deps.sh" >&2
bash "$root/scripts/build-windows.sh" i686 >/dev/null

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[[ $version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || {
    echo "package-windows.sh: no usable project version in $build/CMakeCache.txt: '$version'" >&2
    exit 1
}
# a.b.c.d for the version resource.
version4="$version"
while [ "$(tr -cd . <<<"$version4" | wc -c)" -lt 3 ]; do version4="$version4.0"; done

# The folder's files, from the Linux build's copy of src/app.
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset default >/dev/null) >&2
fi
cmake --build "$linux_build" --target tesvira_windows_folder_files -j "$jobs" >/dev/null
folder_files="$linux_build/packaging/windows/tesvira_windows_folder_files"

out="$build/package"
stage="$out/stage"
rm -rf "$stage"
mkdir -p "$stage/klasor" "$stage/zip/Tesvira"
"$folder_files" "$stage/klasor"

programs=()
for program in tesvira.exe tesvira.com; do
    if [ -f "$build/src/$program" ]; then
        i686-w64-mingw32-strip -o "$stage/$program" "$build/src/$program"
        programs+=("$program")
    fi
done
[ -f "$stage/tesvira.com" ] || {
    echo "package-windows.sh: $build/src/tesvira.com missing" >&2
    exit 1
}

# The portable folder.
zip_folder="$stage/zip/Tesvira"
for program in "${programs[@]}"; do cp "$stage/$program" "$zip_folder/"; done
cp "$stage/klasor/tesvira.ini" "$zip_folder/tesvira.ini"
{
    printf '\xEF\xBB\xBF'
    sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$root/packaging/windows/okubeni-paket.txt"
    tail -c +4 "$stage/klasor/OKUBENI.txt" # without its byte-order mark
} >"$zip_folder/OKUBENI.txt"
zip_file="$out/Tesvira-$version-Tasinabilir.zip"
rm -f "$zip_file"
# The same archive for the same files: no extra attributes, fixed times.
find "$stage/zip" -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}" {} +
(cd "$stage/zip" && zip -X -q -r "$zip_file" Tesvira)

# The installer.
installer="$out/Tesvira-$version-Kurulum.exe"
nsis_defines=(-DVERSION="$version" -DVERSION4="$version4" -DSTAGE="$stage" -DOUTFILE="$installer")
[ -f "$stage/tesvira.exe" ] && nsis_defines+=(-DWINDOW)
# The window program's icon, as its build packs it (scripts/make-windows-icon.py).
icon="$build/src/win32window/tesvira.ico"
[ -f "$icon" ] && nsis_defines+=(-DICON="$icon")
# Under a Turkish locale makensis misreads its own include files (its
# case-insensitive comparisons follow the Turkish i: "Usage: !define ..."
# from MUI2.nsh), so the C locale; the script is read as UTF-8 whatever the
# locale.
LC_ALL=C.UTF-8 makensis -V2 -INPUTCHARSET UTF8 "${nsis_defines[@]}" "$root/packaging/windows/tesvira.nsi" >&2

echo "$zip_file"
echo "$installer"
