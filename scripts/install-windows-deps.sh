#!/usr/bin/env bash
# Installs what the Windows build and its tests under Wine need, besides
# scripts/install-deps.sh: the mingw-w64 cross compilers (posix threads, 32 and
# 64 bit), Wine (32-bit prefixes need wine32:i386), winegcc/winebuild for the
# test-only fbclient.dll bridge with the i386 Wine development files and gcc's
# multilib for its 32-bit build, and Debian's 32-bit Firebird client and
# embedded engine, which the 32-bit bridge forwards to; nsis (makensis) and zip
# for the Windows packages (scripts/package-windows.sh). Safe to run repeatedly.
#
# The 32-bit client libfbclient2:i386 installs beside the amd64 one ("Multi-Arch:
# same"). Adding i386 makes apt bring the amd64 copies of shared libraries
# (libc6, zlib, systemd's libraries...) to the version of their i386 twins,
# which may upgrade them.
#
# The 32-bit embedded engine, firebird3.0-server-core:i386, installs beside the
# amd64 one too, but its dependency libib-util:i386 does not on Debian 12: its
# /usr/share/lintian/overrides/libib-util names an architecture's path, so it
# differs from the amd64 package's copy and dpkg refuses it ("trying to
# overwrite shared ..., which is different from other instances"). That file
# is a comment for lintian, nothing at run time, so libib-util:i386 is
# installed with dpkg --force-overwrite, then the engine with apt. (Unpacking
# the engine into a Firebird root of our own does not work: Debian's client
# has the plugins and intl folders compiled in, /usr/lib/i386-linux-gnu/
# firebird/3.0/{plugins,intl}, which FIREBIRD does not move.)
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine32:i386 wine64 fonts-wine
  wine64-tools libwine-dev libwine-dev:i386 gcc-multilib g++-multilib
  libfbclient2:i386 libicu72:i386
  googletest cmake ninja-build file
  nsis zip unzip
)

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ] || [ "$need_update" -eq 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Plain "i686-w64-mingw32-g++" is the win32 thread model by default, which
# lacks std::thread: the toolchain files name the -posix compilers directly.
for compiler in i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix /usr/lib/wine/winegcc /usr/lib/wine/wine; do
  command -v "$compiler" >/dev/null || { echo "missing after install: $compiler" >&2; exit 1; }
done

# The 32-bit embedded engine (see above).
if ! dpkg-query -W -f='${Status}' firebird3.0-server-core:i386 2>/dev/null | grep -q "install ok installed"; then
  export DEBIAN_FRONTEND=noninteractive
  version="$(dpkg-query -W -f='${Version}' libfbclient2:i386)"
  if ! dpkg-query -W -f='${Status}' libib-util:i386 2>/dev/null | grep -q "install ok installed"; then
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    # As root, apt-get download writes as _apt.
    if [ "$(id -u)" -eq 0 ]; then chmod 755 "$work" && chown _apt "$work"; fi
    (cd "$work" && apt-get download "libib-util:i386=$version")
    $SUDO dpkg -i --force-overwrite "$work"/libib-util_*_i386.deb
  fi
  $SUDO apt-get install -y --no-install-recommends "firebird3.0-server-core:i386=$version"
fi
