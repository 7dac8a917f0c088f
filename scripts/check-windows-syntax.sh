#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the given folders (by default
# the core: src/dbaccess and src/import) does not compile for 32-bit Windows
# with Debian's mingw-w64 (i686-w64-mingw32-g++-posix, C++20, -Wall -Wextra
# -Werror, syntax only), so that no POSIX call hides behind a standard header.
# The OS floor's POSIX side (src/platform/*Posix.cpp) is never checked. The
# compiler sees the repository's src/ and, of /usr/include, only Firebird's
# headers (ibase.h and firebird/), copied into a folder of their own.
# Usage: check-windows-syntax.sh [FOLDER...] (folders relative to the
# repository's root).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

compiler=i686-w64-mingw32-g++-posix
if ! command -v "$compiler" >/dev/null; then
  echo "FAIL: $compiler is missing (bash scripts/install-windows-deps.sh installs it)" >&2
  exit 1
fi

folders=("$@")
if [ "${#folders[@]}" -eq 0 ]; then
  folders=(src/dbaccess src/import)
fi

firebird="$(mktemp -d)"
trap 'rm -rf "$firebird"' EXIT
cp /usr/include/ibase.h "$firebird/"
cp -r /usr/include/firebird "$firebird/"

mapfile -t sources < <(for folder in "${folders[@]}"; do
  git ls-files --cached --others --exclude-standard -- "$folder/*.cpp" | grep -v 'Posix\.cpp$' || true
done)
if [ "${#sources[@]}" -eq 0 ]; then
  echo "FAIL: no C++ source in ${folders[*]}" >&2
  exit 1
fi

failed=()
for file in "${sources[@]}"; do
  if ! "$compiler" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -Isrc -isystem "$firebird" "$file"; then
    failed+=("$file")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAIL: does not compile for Windows (mingw-w64):" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "windows syntax: ${#sources[@]} files of ${folders[*]} compile with $compiler"
