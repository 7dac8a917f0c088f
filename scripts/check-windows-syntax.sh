#!/usr/bin/env bash
# Fails, naming the files, when a C++ source of the given folders (by default
# every floor below the front ends' toolkits: src/dbaccess, src/import,
# src/app, src/presenter and src/cli) does not compile for 32-bit Windows
# with Debian's mingw-w64 (i686-w64-mingw32-g++-posix, C++20, -Wall -Wextra
# -Werror, syntax only), so that no POSIX call hides behind a standard header,
# or includes an operating system's header (mingw-w64 has some POSIX ones:
# unistd.h, fcntl.h, signal.h...): that is the OS floor's (src/platform). The
# OS floor's POSIX side (src/platform/*Posix.cpp) is never checked. The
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
  folders=(src/dbaccess src/import src/app src/presenter src/cli)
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

# The system headers that only the OS floor includes (time.h and string.h: the
# core takes <ctime> and <cstring>, without the POSIX additions of the C forms).
os_headers='unistd\.h|fcntl\.h|sys/[a-z_/]+\.h|dlfcn\.h|signal\.h|csignal|pthread\.h|langinfo\.h|locale\.h|clocale|dirent\.h|pwd\.h|grp\.h|termios\.h|time\.h|string\.h|windows\.h|io\.h|direct\.h'
mapfile -t files < <(for folder in "${folders[@]}"; do
  git ls-files --cached --others --exclude-standard -- "$folder/*.cpp" "$folder/*.h" | grep -v 'Posix\.cpp$' || true
done)
if offending="$(grep -EnH "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($os_headers)>" "${files[@]}")"; then
  echo "FAIL: an operating system's header outside src/platform:" >&2
  sed 's/^/  /' <<<"$offending" >&2
  exit 1
fi

# The definitions the build gives the checked sources (src/cli's
# CMakeLists.txt: the program's version); their values do not matter here.
definitions=(-DTESVIRA_VERSION='"0"')

failed=()
for file in "${sources[@]}"; do
  if ! "$compiler" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -Isrc -isystem "$firebird" "${definitions[@]}" "$file"; then
    failed+=("$file")
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAIL: does not compile for Windows (mingw-w64):" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "windows syntax: ${#sources[@]} files of ${folders[*]} compile with $compiler"
